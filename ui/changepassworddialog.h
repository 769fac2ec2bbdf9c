#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

namespace Ui {
class ChangePwdDialog;
}

namespace norvik::regist {

// Asks for an AP's current management password and a new one; accepted only when both pass the
// non-empty password rule (the new one is examined first).
class ChangePasswordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(ChangePasswordDialog)

public:
    explicit ChangePasswordDialog(const QString &password, QWidget *parent = nullptr);
    ~ChangePasswordDialog() override;

    QString oldPassword() const { return m_oldPassword; }
    QString newPassword() const { return m_newPassword; }

private:
    void onOkClicked();
    // True when the text passes; otherwise the reason has been shown.
    bool checkPassword(const QString &text, const QString &label);

    QScopedPointer<Ui::ChangePwdDialog> m_ui;
    QString m_oldPassword;
    QString m_newPassword;
};

} // namespace norvik::regist
