#pragma once

#include "protocol/mac.h"

#include <QList>
#include <QObject>
#include <QString>

namespace norvik::regist {

class MainWidget;

// Finding an AP in the window's table by the start of its name, address or MAC (Ctrl+F): the
// query dialog, the count of matches, and the found row made current and shown in the panel.
class ApQuery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApQuery)

public:
    explicit ApQuery(MainWidget *window);

    // The query dialog, modal; a message instead while the table is empty.
    void showDialog();

signals:
    void cellFound(int row, int column);
    void matched(int apNumber, const QList<MAC> &apMacValueList);
    void apFound(MAC mac);

private:
    void showResult(const QString &text);
    void showNextOrLast(MAC mac);
    void selectCell(MAC mac, int column);

    MainWidget *m_window;
};

} // namespace norvik::regist
