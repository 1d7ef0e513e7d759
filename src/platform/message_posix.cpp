/*
 * Prints messages as single lines on standard error, using the one-line form and ignoring owner,
 * box text and icon.
 */
#include <cstdio>

#include "platform/message.h"
#include "platform/module.h"

namespace platform {

std::string AppDisplayName() {
    return ModuleBaseName(GetModulePath(), '/');
}

void ShowPlatformMessage(WindowHandle, const std::string& caption, const std::string&, MessageIcon,
                         const std::string& line) {
    // Passed as arguments, so a percent sign in a message prints as itself.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), WithoutTrailingLineBreak(line).c_str());
    std::fflush(stderr);
}

}  // namespace platform
