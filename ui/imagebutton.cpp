#include "ui/imagebutton.h"

#include <QPixmap>
#include <QPushButton>

namespace norvik::regist {

void setImageButtonStyle(QPushButton *button, const QString &image, int states)
{
    const QPixmap pixmap(image);
    const int frameWidth = states > 0 ? pixmap.width() / states : pixmap.width();
    button->setFixedSize(frameWidth, pixmap.height());
    button->setStyleSheet(
            QStringLiteral(
                    "QPushButton{border-width: 41px; border-image: url(%1)  0 0 0 %2 repeat  "
                    "repeat;border-width: 0px; border-radius: 0px;}")
                    .arg(image)
                    .arg(0)
            + QStringLiteral("QPushButton::hover{border-image: url(%1) 0 0 0 %2  repeat  repeat;}")
                      .arg(image)
                      .arg(frameWidth)
            + QStringLiteral("QPushButton::pressed{border-image: url(%1) 0 0 0 %2 repeat  repeat;}")
                      .arg(image)
                      .arg(2 * frameWidth));
}

} // namespace norvik::regist
