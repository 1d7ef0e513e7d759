// Where a user's own settings live, for a tool installed in a folder the user cannot write.
#pragma once

#include <string>

namespace platform {

// The folder for the settings of `tool` of this user, without a trailing separator:
// POSIX "$XDG_CONFIG_HOME/TOOL" when that variable holds an absolute path, else
// "$HOME/.config/TOOL"; empty when neither is set. Windows: empty (the settings live
// beside the executable only).
std::string UserConfigFolder(const std::string& tool);

// True when this process may create files in the folder `path`.
bool CanCreateFilesIn(const std::string& path);

}  // namespace platform
