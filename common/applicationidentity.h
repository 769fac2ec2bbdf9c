#pragma once

#include <QString>

namespace norvik::regist {

// The organisation and application identity every executable of the product runs under. It decides
// where QSettings keeps its values and names the single-instance lock.
class ApplicationIdentity final
{
public:
    static QString organizationDomain();
    static QString organizationName();
    static QString applicationName();
    static QString applicationVersion();

    // Sets all four on QCoreApplication; call once, right after the application object exists.
    static void apply();
};

} // namespace norvik::regist
