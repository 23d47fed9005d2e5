#include "QXVCrashHandler.h"

#include <atomic>

namespace
{
std::atomic<bool> installed{false};
}

void installCrashHandler()
{
    installed = true;
}

bool isCrashHandlerInstalled()
{
    return installed;
}
