#include "app/settings.h"

#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/profile.h"

std::string g_strModuleDir;

std::string ModuleDirOf(const std::string& modulePath, char separator) {
    const std::size_t last = platform::CodePage::Active().FindLast(modulePath, separator);
    return last == std::string::npos ? std::string() : modulePath.substr(0, last);
}

void InitModuleDir() {
    g_strModuleDir = ModuleDirOf(platform::GetModulePath(), platform::DirSeparator());
}

std::string ToolSettingsPath() {
    return g_strModuleDir + platform::DirSeparator() + TOOL_SETTINGS_FILE;
}

void LoadToolSettings(CBrantelState& state) {
    char buffer[TOOL_SETTINGS_PATH_SIZE];
    const platform::ProfileReader reader(ToolSettingsPath());
    reader.GetString(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, state.m_strConfigFile.c_str(),
                     buffer, TOOL_SETTINGS_PATH_SIZE);
    state.m_strConfigFile = buffer;
}

platform::FileReplaceResult SaveToolSettings(const CBrantelState& state) {
    return platform::WriteProfileKey(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY,
                                     state.m_strConfigFile.c_str(), ToolSettingsPath());
}

bool IsUsablePath(const std::string& path) {
    return platform::CodePage::Active().Find(path, std::string_view("ini")) != std::string::npos;
}
