#include "cli/toolsettings.h"
#include "cli/print.h"

#include <cstdio>
#include <filesystem>

#include "app/settings.h"
#include "platform/userconfig.h"

namespace {

// Empty when the folder of the executable is not known.
std::string BesideExecutable() {
    InitModuleDir();
    return IsModuleDirKnown() ? ToolSettingsPath() : std::string();
}

std::string PerUser() {
    const std::string folder = platform::UserConfigFolder("brantel");
    return folder.empty() ? std::string() : folder + "/" + TOOL_SETTINGS_FILE;
}

// True when anything (a file, a folder, a dangling link) has this name: a settings
// "file" that is a folder is the user's mistake to see, not one to step over.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::string FindToolSettingsFile() {
    const std::string beside = BesideExecutable();
    if (!beside.empty() && Exists(beside)) {
        return beside;
    }
    const std::string user = PerUser();
    if (!user.empty() && Exists(user)) {
        return user;
    }
    return std::string();
}

std::string ToolSettingsPlaces() {
    const std::string user = PerUser();
    return Shown(ToolSettingsName()) + (user.empty() ? std::string() : " or " + user);
}

void LoadBrantelSettings(CBrantelState& state) {
    const std::string found = FindToolSettingsFile();
    if (!found.empty()) {
        LoadToolSettings(state, found);
    }
}

std::string ToolSettingsFileToWrite() {
    if (std::string found = FindToolSettingsFile(); !found.empty()) {
        return found;
    }
    if (platform::NewSettingsBesideExecutable()) {
        const std::string beside = BesideExecutable();
        if (beside.empty()) {
            Err("brantel: %s cannot be written: the folder of the executable is not known\n",
                Shown(ToolSettingsName()).c_str());
        }
        return beside;
    }
    const std::string user = PerUser();
    if (user.empty()) {
        Err("brantel: %s cannot be written: there is no per-user place (neither "
            "XDG_CONFIG_HOME nor HOME is set)\n",
            Shown(ToolSettingsName()).c_str());
        return std::string();
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(user).parent_path(), ec);
    if (ec) {
        Err("brantel: cannot create the folder of %s: %s\n", Shown(user).c_str(),
            ec.message().c_str());
        return std::string();
    }
    return user;
}
