// Where the executable lives.
#pragma once

#include <string>

namespace platform {

// The directory separator of this platform: '\\' on Windows, '/' on POSIX.
char DirSeparator();

// Full path of the running executable (GetModuleFileNameA with a 260-byte buffer on
// Windows, /proc/self/exe on POSIX); empty when the system does not say, which on POSIX
// includes a path of PATH_MAX bytes or more.
std::string GetModulePath();

// File name of `path` after its last `separator`, without its extension (the text from
// the last '.' of the name on). Steps whole characters of the active code page.
std::string ModuleBaseName(const std::string& path, char separator);

}  // namespace platform
