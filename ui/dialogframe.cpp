/*
 * Gives a small dialog the shared frameless look. It removes the window frame, styles the close
 * button and connects it to close(), scales the product logo into its label, and attaches a
 * FramelessFrame whose drag zone is the drag strip.
 */
#include "ui/dialogframe.h"

#include "settings/productprofile.h"
#include "ui/framelessframe.h"
#include "ui/imagebutton.h"
#include "ui/resources.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace norvik::regist {

namespace {

// The logo is drawn no taller than this, or no taller than the label's maximum height when that is
// smaller.
constexpr int LogoHeight = 28;

} // namespace

void setupDialogFrame(QDialog *dialog, QLabel *logo, QLabel *dragStrip, QPushButton *close)
{
    // The resources are loaded before the close sprite's resource path is used.
    Resources::ensureLoaded();
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    setImageButtonStyle(close, QStringLiteral(":/close.png"), 3);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);

    const QPixmap picture(
            QDir(ProductProfile::resourceDirectory()).filePath(QStringLiteral("logo.png")));
    // If the logo file is missing or cannot be read, the label stays as the form left it.
    if (!picture.isNull()) {
        // The logo is wide: at the message dialog's height, in its own proportions, instead of
        // squeezed into the square the forms reserve.
        const int height = qMin(logo->maximumHeight(), LogoHeight);
        // For example, a 280×56 picture at height 28 gets a width of 140.
        const QSize size(qRound(picture.width() * qreal(height) / picture.height()), height);
        logo->setFixedSize(size);
        logo->setPixmap(Resources::sharpPicture(picture, size));
    }

    // The frame is parented to the dialog. It is given no resize border, so it only moves the
    // dialog. A point on the strip's outer edge is not counted as inside it.
    new FramelessFrame(dialog, [dialog, dragStrip](const QPoint &windowPos) {
        return dragStrip->rect().contains(dragStrip->mapFrom(dialog, windowPos), true);
    });
}

} // namespace norvik::regist
