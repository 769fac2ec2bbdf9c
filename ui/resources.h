#pragma once

#include <QString>

namespace norvik::regist {

// The compiled-in style sheet and pictures live in a static library: whoever shows a window makes
// sure they are registered before the first ":/" path is read.
class Resources final
{
public:
    static void ensureLoaded();
    // The application style sheet, empty when the resource cannot be read.
    static QString styleSheet();
};

} // namespace norvik::regist
