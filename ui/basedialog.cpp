/*
 * Builds the program's frameless message box from the generated form. OK accepts, Cancel rejects
 * and the close button closes; Cancel stays hidden unless setCancelVisible shows it. The window
 * title follows Cancel's visibility and is rebuilt with the form's texts on each language change.
 * showMessage and confirm build a dialog on the stack, fill it and run it modally through
 * ModalRunner.
 */
#include "ui/basedialog.h"

#include "settings/productprofile.h"
#include "ui/framelessframe.h"
#include "ui/imagebutton.h"
#include "ui/modalrunner.h"
#include "ui/resources.h"

#include "ui_basedialog.h"

#include <QEvent>
#include <QPixmap>

namespace norvik::regist {

BaseDialog::BaseDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::baseDialog)
{
    Resources::ensureLoaded();
    m_ui->setupUi(this);
    connect(m_ui->pushButton_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->pushButton_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->pushButton_close, &QPushButton::clicked, this, &QDialog::close);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    setImageButtonStyle(m_ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    const QPixmap logo(ProductProfile::resourceDirectory() + QStringLiteral("/logo.png"));
    // A missing logo file leaves the label as the form set it.
    if (!logo.isNull())
        m_ui->label_logo->setPixmap(Resources::sharpPicture(logo, m_ui->label_logo->size()));

    m_ui->label_msg->setScaledContents(true);
    m_ui->label_msg->setWordWrap(true);
    m_ui->label_msg->setAlignment(Qt::AlignCenter);
    m_ui->pushButton_cancel->hide();
    retranslateTitle();
    setFixedSize(360, 240);

    QLabel *strip = m_ui->label_black;
    // Only a press inside the black strip, less a one-pixel border, starts a drag. The strip's
    // rectangle is mapped into dialog coordinates on each call, so it follows any layout change.
    new FramelessFrame(this, [this, strip](const QPoint &pos) {
        const QRect zone(strip->mapTo(this, QPoint(0, 0)), strip->size());
        return zone.adjusted(1, 1, -1, -1).contains(pos);
    });
}

BaseDialog::~BaseDialog() = default;

void BaseDialog::setMessageText(const QString &text)
{
    m_ui->label_msg->setText(text);
}

QString BaseDialog::messageText() const
{
    return m_ui->label_msg->text();
}

void BaseDialog::setCancelVisible(bool visible)
{
    m_ui->pushButton_cancel->setVisible(visible);
    retranslateTitle();
}

// isVisibleTo is used rather than isVisible, so the title is right before the dialog is shown.
void BaseDialog::retranslateTitle()
{
    // The title is what a screen reader announces first; the window itself shows none.
    setWindowTitle(m_ui->pushButton_cancel->isVisibleTo(this) ? tr("Confirmation") : tr("Message"));
}

int BaseDialog::showMessage(QWidget *parent, const QString &text)
{
    BaseDialog dialog(parent);
    dialog.setMessageText(text);
    return ModalRunner::run(dialog);
}

bool BaseDialog::confirm(QWidget *parent, const QString &text)
{
    BaseDialog dialog(parent);
    dialog.setMessageText(text);
    dialog.setCancelVisible(true);
    // Any result other than Accepted reads as false.
    return ModalRunner::run(dialog) == QDialog::Accepted;
}

void BaseDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        retranslateTitle();
    }
    QDialog::changeEvent(event);
}

} // namespace norvik::regist
