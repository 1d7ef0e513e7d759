// Where a user's own settings live, for a tool installed in a folder the user cannot write.
#pragma once

#include <string>

namespace platform {

// The folder for the settings of `tool` of this user, without a trailing separator:
// POSIX "$XDG_CONFIG_HOME/TOOL" when that variable holds an absolute path, else
// "$HOME/.config/TOOL"; empty when neither is set. Windows: empty (the settings live
// beside the executable only).
std::string UserConfigFolder(const std::string& tool);

// True where a tool keeps its settings beside its executable when it has none yet
// (Windows). POSIX: false; a settings file beside the executable is used when it is
// already there, but a new one goes to UserConfigFolder, for root too, so that an
// installed tool never writes into a system folder such as /usr/bin.
bool NewSettingsBesideExecutable();

}  // namespace platform
