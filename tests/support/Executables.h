#pragma once

#include "core/platform/Platform.h"

namespace orvalo::test {

// The file name of one of the program's executables on this system ("Update" or "Update.exe").
inline QString exe(const char *base)
{
    return platform::executableName(QString::fromLatin1(base));
}

} // namespace orvalo::test
