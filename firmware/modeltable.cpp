#include "firmware/modeltable.h"

namespace norvik::regist {

const ModelTable &modelTable()
{
    // Models that share a board with an earlier one report their own code but run its firmware.
    static const ModelTable table = {
        { QStringLiteral("HVC120"), QStringLiteral("HVC120") },
        { QStringLiteral("HVC220"), QStringLiteral("HVC220") },
        { QStringLiteral("HVW110"), QStringLiteral("HVW110") },
        { QStringLiteral("HVO300"), QStringLiteral("HVO300") },
        { QStringLiteral("HVC130"), QStringLiteral("HVFWC130") },
        { QStringLiteral("HVC230"), QStringLiteral("HVFWC230") },
        { QStringLiteral("HVC330"), QStringLiteral("HVFWC330") },
        { QStringLiteral("HVW210"), QStringLiteral("HVFWW210") },
        { QStringLiteral("HVW310"), QStringLiteral("HVFWW310") },
        { QStringLiteral("HVO400"), QStringLiteral("HVFWO400") },
        { QStringLiteral("HVP500"), QStringLiteral("HVFWP500") },
    };
    return table;
}

} // namespace norvik::regist
