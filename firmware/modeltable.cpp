#include "firmware/modeltable.h"

namespace norvik::regist {

const ModelTable &modelTable()
{
    // Models that share a board with an earlier one report their own code but run its firmware.
    static const ModelTable table = {
        { QStringLiteral("HV-C120"), QStringLiteral("HV-C120") },
        { QStringLiteral("HV-C220"), QStringLiteral("HV-C220") },
        { QStringLiteral("HV-W110"), QStringLiteral("HV-W110") },
        { QStringLiteral("HV-O300"), QStringLiteral("HV-O300") },
        { QStringLiteral("HV-C130"), QStringLiteral("HVFW-C130") },
        { QStringLiteral("HV-C230"), QStringLiteral("HVFW-C230") },
        { QStringLiteral("HV-C330"), QStringLiteral("HVFW-C330") },
        { QStringLiteral("HV-W210"), QStringLiteral("HVFW-W210") },
        { QStringLiteral("HV-W310"), QStringLiteral("HVFW-W310") },
        { QStringLiteral("HV-O400"), QStringLiteral("HVFW-O400") },
        { QStringLiteral("HV-P500"), QStringLiteral("HVFW-P500") },
    };
    return table;
}

} // namespace norvik::regist
