/*
 * Keeps the joined arguments in one process-wide string, which is empty until SetCommandLineArgs
 * has run.
 */
#include <string>

#include "platform/cmdline.h"

namespace platform {
namespace {
// Built on first use, so initialization order doesn't matter.
std::string& Text() {
    static std::string text;
    return text;
}
}  // namespace

void SetCommandLineArgs(int argc, const char* const* argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            joined += ' ';
        }
        joined += argv[i];
    }
    Text() = std::move(joined);
}

std::string CommandLineText() {
    return Text();
}

}  // namespace platform
