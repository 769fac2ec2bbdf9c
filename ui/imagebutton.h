#pragma once

#include <QString>

class QPushButton;

namespace norvik::regist {

// Gives a push button a sprite picture: the image holds `states` frames side by side (normal,
// hover, pressed); the button takes the size of one frame.
void setImageButtonStyle(QPushButton *button, const QString &image, int states);

} // namespace norvik::regist
