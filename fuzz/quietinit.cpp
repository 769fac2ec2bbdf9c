// The initialiser of the targets that need nothing set up but a quiet log.

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    norvik::regist::fuzz::quietLogging();
    return 0;
}
