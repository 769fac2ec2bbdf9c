#include "common/timings.h"

namespace norvik::regist {

namespace {
Timings &current()
{
    static Timings value;
    return value;
}
} // namespace

const Timings &timings()
{
    return current();
}

void overrideTimings(const Timings &timings)
{
    current() = timings;
}

void resetTimings()
{
    current() = Timings();
}

} // namespace norvik::regist
