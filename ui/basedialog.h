#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QString>

QT_BEGIN_NAMESPACE
namespace Ui {
class baseDialog;
}
QT_END_NAMESPACE

namespace norvik::regist {

// The frameless dialog that shows every message and confirmation of the program: logo, text, OK
// and an optional Cancel; dragged by its top bar.
class BaseDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(BaseDialog)

public:
    explicit BaseDialog(QWidget *parent = nullptr);
    ~BaseDialog() override;

    void setMessageText(const QString &text);
    QString messageText() const;
    void setCancelVisible(bool visible);

    // A message with OK only; the result of the modal run.
    static int showMessage(QWidget *parent, const QString &text);
    // A question with OK and Cancel; true only after OK.
    static bool confirm(QWidget *parent, const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateTitle();

    QScopedPointer<Ui::baseDialog> m_ui;
};

} // namespace norvik::regist
