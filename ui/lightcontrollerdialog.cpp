/*
 * Offers three LED choices as buttons. Each button maps to a light code through choose(), which
 * stores it and closes the dialog, so a caller reads lightCode() after the dialog ends.
 */
#include "ui/lightcontrollerdialog.h"

#include "protocol/apenums.h"
#include "ui/dialogframe.h"
#include "ui_lightcontrollerdialog.h"

namespace norvik::regist {

LightControllerDialog::LightControllerDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::lightControllerDialog)
{
    m_ui->setupUi(this);
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);
    connect(m_ui->pushButton_on, &QPushButton::clicked, this,
            &LightControllerDialog::onLightOnClicked);
    connect(m_ui->pushButton_off, &QPushButton::clicked, this,
            &LightControllerDialog::onLightOffClicked);
    connect(m_ui->pushButton_extinguish, &QPushButton::clicked, this,
            &LightControllerDialog::onLightExtinguishClicked);
}

LightControllerDialog::~LightControllerDialog() = default;

// The code is stored before close(), so it is already set when the caller waiting on the dialog
// reads it.
void LightControllerDialog::choose(int code)
{
    m_lightCode = code;
    close();
}

void LightControllerDialog::onLightOnClicked()
{
    choose(LightTwinkle);
}

void LightControllerDialog::onLightOffClicked()
{
    choose(LightNormal);
}

void LightControllerDialog::onLightExtinguishClicked()
{
    choose(LightClose);
}

} // namespace norvik::regist
