/*
 * Walks the line by whole characters, toggling a quote state, to find where the program name ends.
 */
#include "platform/cmdline.h"

namespace platform {

std::string_view SkipProgramName(std::string_view commandLine, CodePage cp) {
    std::size_t pos = 0;
    bool inQuotes = false;
    // For `"a b" x` the blank at 2 is quoted, so the loop stops at 5.
    while (pos < commandLine.size()) {
        const unsigned char b = static_cast<unsigned char>(commandLine[pos]);
        if (b == '"') {
            inQuotes = !inQuotes;
        } else if (b <= ' ' && !inQuotes) {
            break;
        }
        pos = cp.Next(commandLine, pos);
    }
    while (pos < commandLine.size() && static_cast<unsigned char>(commandLine[pos]) <= ' ') {
        ++pos;
    }
    return commandLine.substr(pos);
}

}  // namespace platform
