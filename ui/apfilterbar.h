#pragma once

#include "ui/apfilter.h"

#include <QVector>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QToolButton;

namespace norvik::regist {

// The row above the AP table: a text filter and one chip per state, each with the number of APs
// in it. The window gives it the counts; the bar keeps the filter the operator chose.
class ApFilterBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ApFilterBar)

public:
    explicit ApFilterBar(QWidget *parent = nullptr);

    const ApFilter &filter() const { return m_filter; }
    void setCounts(const QVector<int> &counts);
    QVector<int> counts() const { return m_counts; }
    // Chooses a state as a click on its chip does.
    void setState(ApFilter::State state);
    void setText(const QString &text);
    QLineEdit *textEdit() const { return m_text; }
    QToolButton *chip(ApFilter::State state) const { return m_chips.value(state); }

signals:
    void filterChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLineEdit *m_text;
    QButtonGroup *m_group;
    QVector<QToolButton *> m_chips;
    QVector<int> m_counts;
    ApFilter m_filter;
};

} // namespace norvik::regist
