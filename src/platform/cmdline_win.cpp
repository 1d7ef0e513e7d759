/*
 * Derives the text from the system on each call, so the setter stores nothing.
 */
#include <windows.h>

#include "platform/cmdline.h"

namespace platform {

void SetCommandLineArgs(int, const char* const*) {}

std::string CommandLineText() {
    const char* line = GetCommandLineA();
    return std::string(SkipProgramName(line ? line : "", CodePage::Active()));
}

}  // namespace platform
