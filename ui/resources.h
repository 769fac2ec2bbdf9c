#pragma once

#include <QString>

class QPixmap;
class QSize;

namespace norvik::regist {

// The compiled-in style sheet and pictures live in a static library: whoever shows a window makes
// sure they are registered before the first ":/" path is read.
class Resources final
{
public:
    static void ensureLoaded();
    // The application style sheet, empty when the resource cannot be read.
    static QString styleSheet();
    // Called before the QApplication is made: the window follows the screen's scale factor as it
    // is (1.25 and 1.5 stay so instead of becoming 1 or 2), and pictures come from their NAME@2x
    // files at factors above 1.
    static void enableHighDpiScaling();
    // `source` made `size` large in the window, drawn at the application's pixel ratio so that it
    // stays sharp on a scaled screen.
    static QPixmap sharpPicture(const QPixmap &source, const QSize &size);
};

} // namespace norvik::regist
