#pragma once

#include <QScopedPointer>
#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class buttons_widget;
}
QT_END_NAMESPACE

namespace norvik::regist {

// The "Update Firmware" button laid over a row's Device Info cell.
class ButtonsWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ButtonsWidget)

public:
    explicit ButtonsWidget(QWidget *parent = nullptr);
    ~ButtonsWidget() override;

signals:
    // The update-firmware button was clicked.
    void updateClicked();
    // A left press on the widget beside the button.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QScopedPointer<Ui::buttons_widget> m_ui;
};

} // namespace norvik::regist
