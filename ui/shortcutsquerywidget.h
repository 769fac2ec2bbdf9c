#pragma once

#include "protocol/mac.h"

#include <QDialog>
#include <QList>
#include <QScopedPointer>
#include <QStringList>

class QCompleter;
class QStringListModel;

namespace Ui {
class shortcuts_query_widget;
}

namespace norvik::regist {

// The find box of the main window: the user types the start of an AP name, address or MAC; the
// window answers with the matching APs, and Next and Last step through them. The widget itself
// knows only the words it was given and the matches it was told.
class ShortcutsQueryWidget final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(ShortcutsQueryWidget)

public:
    explicit ShortcutsQueryWidget(const QStringList &words, QWidget *parent = nullptr);
    ~ShortcutsQueryWidget() override;

signals:
    void queryEdited(const QString &text);
    void matchStepped(MAC mac);

public slots:
    void setQueryResult(int result, const QList<MAC> &apMacValueList);
    void setFindApResult(MAC resultText);

private slots:
    void inputData(const QString &text);
    void findNextApInfo();
    void findLastApInfo();

private:
    QScopedPointer<Ui::shortcuts_query_widget> m_ui;
    QList<MAC> m_results;
    MAC m_current = InvalidMac;
    QScopedPointer<QCompleter> m_completer;
    QStringListModel *m_model;
};

} // namespace norvik::regist
