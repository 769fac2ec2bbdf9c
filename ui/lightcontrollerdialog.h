#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class lightControllerDialog;
}

namespace norvik::regist {

// Lets the user choose what the LEDs of the selected APs do; each choice closes the dialog and
// leaves its light code (0 when the dialog was closed without a choice).
class LightControllerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(LightControllerDialog)

public:
    explicit LightControllerDialog(QWidget *parent = nullptr);
    ~LightControllerDialog() override;

    int lightCode() const { return m_lightCode; }

private slots:
    void onLightOnClicked();
    void onLightOffClicked();
    void onLightExtinguishClicked();

private:
    void choose(int code);

    QScopedPointer<Ui::lightControllerDialog> m_ui;
    int m_lightCode = 0;
};

} // namespace norvik::regist
