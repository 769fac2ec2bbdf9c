#include "ui/dialogframe.h"

#include "app/productprofile.h"
#include "ui/framelessdrag.h"
#include "ui/imagebutton.h"
#include "ui/resources.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace norvik::regist {

void setupDialogFrame(QDialog *dialog, QLabel *logo, QLabel *dragStrip, QPushButton *close)
{
    Resources::ensureLoaded();
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    setImageButtonStyle(close, QStringLiteral(":/close.png"), 3);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);

    const QPixmap picture(
            QDir(ProductProfile::resourceDirectory()).filePath(QStringLiteral("logo.png")));
    if (!picture.isNull())
        logo->setPixmap(
                picture.scaled(logo->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo->setScaledContents(true);

    new FramelessDrag(dialog, [dialog, dragStrip](const QPoint &windowPos) {
        return dragStrip->rect().contains(dragStrip->mapFrom(dialog, windowPos), true);
    });
}

} // namespace norvik::regist
