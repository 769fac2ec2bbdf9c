#pragma once

#include <QLabel>

namespace norvik::regist {

// A label that reports a left mouse press.
class Label final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(Label)

public:
    explicit Label(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace norvik::regist
