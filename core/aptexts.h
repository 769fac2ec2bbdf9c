#pragma once

#include "protocol/apenums.h"

#include <QString>

namespace norvik::regist {

// The user-visible names of the AP enums, shared by every front end. All texts are translated
// under the context "ApTexts".
class ApTexts final
{
public:
    static QString condition(ActionOperate condition);
    static QString status(APStatus status);
    static QString result(ActionResult result);
    static QString action(APAction action);
};

} // namespace norvik::regist
