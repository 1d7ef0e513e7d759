/*
 * Cuts a path down to its bare file name, searching by whole characters because a double-byte
 * character may contain the backslash's byte value.
 */
#include "platform/module.h"

#include "platform/codepage.h"

namespace platform {

std::string ModuleBaseName(const std::string& path, char separator) {
    const CodePage cp = CodePage::Active();
    const std::size_t slash = cp.FindLast(path, separator);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = cp.FindLast(name, '.');
    // A leading dot is no extension: ".profile" stays whole, "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

}  // namespace platform
