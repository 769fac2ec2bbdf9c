/*
 * Checks the new password first and then the original one against the non-empty password rule, and
 * accepts only when both pass. The caller reads the results through oldPassword() and
 * newPassword() after the dialog closes. Until OK is pressed, oldPassword() returns the password
 * given to the constructor.
 */
#include "ui/changepassworddialog.h"

#include "ui/basedialog.h"
#include "ui/dialogframe.h"
#include "ui/inputrules.h"
#include "ui_changepassworddialog.h"

#include <QCoreApplication>

namespace norvik::regist {

ChangePasswordDialog::ChangePasswordDialog(const QString &password, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::ChangePwdDialog), m_oldPassword(password)
{
    m_ui->setupUi(this);
    // The generated form supplies the logo, the drag strip and the close button for the shared
    // frame.
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);
    connect(m_ui->pushButton_ok, &QPushButton::clicked, this, &ChangePasswordDialog::onOkClicked);
    connect(m_ui->pushButton_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

bool ChangePasswordDialog::checkPassword(const QString &text, const QString &label)
{
    // An empty error text means the password passed the rule.
    const QString error = inputrules::nonEmptyPasswordError(text, label);
    if (error.isEmpty())
        return true;
    BaseDialog::showMessage(this, error);
    return false;
}

void ChangePasswordDialog::onOkClicked()
{
    // An empty new password stops here, before the original field is read.
    if (!checkPassword(m_ui->lineEdit_new->text(),
                       QCoreApplication::translate("QObject", "New Password")))
        return;
    // The typed original password replaces the constructor's value before it is checked.
    m_oldPassword = m_ui->lineEdit_old->text();
    if (!checkPassword(m_oldPassword, QCoreApplication::translate("QObject", "Original Password")))
        return;
    m_newPassword = m_ui->lineEdit_new->text();
    accept();
}

} // namespace norvik::regist
