/*
 * Locates BrantelCfg.ini and moves one value, the DDR configuration path, between it and
 * CBrantelState. InitModuleDir fills g_strModuleDir and a known flag, from which ToolSettingsPath
 * builds the name beside the executable. The one-argument load and save use that place alone and
 * do not run InitModuleDir themselves, so it has to come first. LoadBrantelSettings and
 * ToolSettingsFileToWrite instead go through FindToolSettingsFile, which refreshes the folder and
 * also considers the per-user file.
 */
#include "app/settings.h"

#include <filesystem>
#include <system_error>

#include "ini/profile.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/userconfig.h"
#include "text/escape.h"

std::string g_strModuleDir;

std::string ModuleDirOf(const std::string& modulePath, char separator) {
    const std::size_t last = platform::CodePage::Active().FindLast(modulePath, separator);
    // "/opt/brantel/tool" gives "/opt/brantel", while "/tool" gives an empty string although its
    // folder is known. Emptiness therefore cannot stand for failure, which is why
    // g_bModuleDirKnown is kept separately.
    return last == std::string::npos ? std::string() : modulePath.substr(0, last);
}

namespace {
// g_strModuleDir may also be set directly (tests do); only a failed InitModuleDir unsets it.
bool g_bModuleDirKnown = true;
}  // namespace

bool InitModuleDir() {
    const std::string modulePath = platform::GetModulePath();
    g_bModuleDirKnown = !modulePath.empty();
    g_strModuleDir = ModuleDirOf(modulePath, platform::DirSeparator());
    return g_bModuleDirKnown;
}

bool IsModuleDirKnown() {
    return g_bModuleDirKnown;
}

std::string ToolSettingsPath() {
    // Without the folder, the name alone would be taken from the current folder, or from
    // the root.
    if (!g_bModuleDirKnown) {
        return std::string();
    }
    return g_strModuleDir + platform::DirSeparator() + TOOL_SETTINGS_FILE;
}

std::string ToolSettingsName() {
    if (!g_bModuleDirKnown) {
        return std::string(TOOL_SETTINGS_FILE) +
               " (not found: the path of this program is longer than the system can give)";
    }
    return ToolSettingsPath();
}

void LoadToolSettings(CBrantelState& state) {
    if (!g_bModuleDirKnown) {
        return;
    }
    LoadToolSettings(state, ToolSettingsPath());
}

void LoadToolSettings(CBrantelState& state, const std::string& settingsPath) {
    char buffer[TOOL_SETTINGS_PATH_SIZE];
    const platform::ProfileReader reader(settingsPath);
    // The current path is passed as the default, so a missing file, section or key hands it back
    // unchanged. The separate buffer keeps that default intact until the assignment below.
    reader.GetString(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, state.m_strConfigFile.c_str(),
                     buffer, TOOL_SETTINGS_PATH_SIZE);
    state.m_strConfigFile = buffer;
}

platform::FileReplaceResult SaveToolSettings(const CBrantelState& state) {
    if (!g_bModuleDirKnown) {
        return platform::FileReplaceFailure("find the folder of this program", 0,
                                            "its path is longer than the system can give");
    }
    return SaveToolSettings(state, ToolSettingsPath());
}

platform::FileReplaceResult SaveToolSettings(const CBrantelState& state,
                                             const std::string& settingsPath) {
    if (state.m_strConfigFile.find_first_of("\r\n") != std::string::npos) {
        return platform::FileReplaceFailure("remember the DDR configuration file", 0,
                                            "its path has a line break");
    }
    return platform::WriteProfileKey(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY,
                                     state.m_strConfigFile.c_str(), settingsPath);
}

bool IsUsablePath(const std::string& path) {
    // The match may be anywhere, not just in the extension: "/init/ddr.txt" passes, "/cfg/DDR.INI"
    // does not.
    return platform::CodePage::Active().Find(path, std::string_view("ini")) != std::string::npos;
}

namespace {

// Empty when the folder of the executable is not known.
std::string BesideExecutable() {
    // Runs on every lookup, so a g_strModuleDir that was set directly is overwritten here.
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
    // symlink_status does not follow the link, which is how a dangling one counts as present. With
    // the error code it does not throw; a place whose status cannot be obtained gives
    // file_type::none and counts as absent.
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

Utf8Text ToolSettingsPlaces() {
    const std::string user = PerUser();
    // Uses the folder as the last InitModuleDir left it, so call this after FindToolSettingsFile
    // for the text to match the places searched.
    return Shown(ToolSettingsName()) + (user.empty() ? Utf8Text() : " or " + Shown(user));
}

void LoadBrantelSettings(CBrantelState& state) {
    const std::string found = FindToolSettingsFile();
    if (!found.empty()) {
        LoadToolSettings(state, found);
    }
}

std::string ToolSettingsFileToWrite(Utf8Text& problem) {
    // An existing file wins over the platform's default place, so later saves go where the next
    // load looks. `problem` is left untouched on success; callers should test the returned path.
    if (std::string found = FindToolSettingsFile(); !found.empty()) {
        return found;
    }
    if (platform::NewSettingsBesideExecutable()) {
        const std::string beside = BesideExecutable();
        if (beside.empty()) {
            problem = Shown(ToolSettingsName()) +
                      " cannot be written: the folder of the executable is not known";
        }
        return beside;
    }
    const std::string user = PerUser();
    if (user.empty()) {
        problem = Shown(ToolSettingsName()) +
                  " cannot be written: there is no per-user place (neither XDG_CONFIG_HOME "
                  "nor HOME is set)";
        return std::string();
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(user).parent_path(), ec);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder already exists.
    if (ec) {
        problem = "cannot create the folder of " + Shown(user) + ": " + Shown(ec.message());
        return std::string();
    }
    return user;
}
