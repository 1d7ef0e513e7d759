// The executable's directory and the tool settings file, which remembers the DDR
// configuration file between runs ([BrantelCfgFile] Path=...): all of where it is. The
// one beside the executable (a portable install, and always on Windows), else, on POSIX,
// the user's own in $XDG_CONFIG_HOME/brantel/ (default ~/.config/brantel/), so that a
// tool installed in a folder its user cannot write still remembers a file.
#pragma once

#include <string>

#include "app/brantelstate.h"
#include "platform/filereplace.h"
#include "text/utf8.h"

// The directory of the executable without a trailing separator; empty until
// InitModuleDir runs, and empty when the executable path holds no separator.
extern std::string g_strModuleDir;

constexpr char TOOL_SETTINGS_FILE[] = "BrantelCfg.ini";
constexpr char TOOL_SETTINGS_SECTION[] = "BrantelCfgFile";
constexpr char TOOL_SETTINGS_KEY[] = "Path";
constexpr unsigned TOOL_SETTINGS_PATH_SIZE = 260;  // at most 259 bytes are read back

// Sets g_strModuleDir from the executable's path: the text before its last separator,
// found stepping whole characters of the active code page. False when the system does
// not give the path (on Linux, a path longer than PATH_MAX): the tool settings file
// cannot be found then, and is neither read nor written.
bool InitModuleDir();

// What the last InitModuleDir returned (true before it ran).
bool IsModuleDirKnown();

// The directory part of `modulePath` as InitModuleDir takes it.
std::string ModuleDirOf(const std::string& modulePath, char separator);

// g_strModuleDir, the separator and "BrantelCfg.ini"; empty while the folder of the
// executable is unknown.
std::string ToolSettingsPath();

// The tool settings file as messages name it: ToolSettingsPath(), or, while the folder of
// the executable is unknown, a description that says why it cannot be found.
std::string ToolSettingsName();

// Replaces state.m_strConfigFile with the remembered path; a missing file, section or
// key, or an unknown folder of the executable, leaves it as it is. Nothing is reported.
void LoadToolSettings(CBrantelState& state);

// The same with the tool settings file at `settingsPath`.
void LoadToolSettings(CBrantelState& state, const std::string& settingsPath);

// Writes state.m_strConfigFile as the remembered path (an empty path as an empty
// value). A failed write is silent; the result says whether it succeeded, and why not.
// A path with a line break is refused and the file left as it is: it would be read back
// as another path and leave a stray line.
platform::FileReplaceResult SaveToolSettings(const CBrantelState& state);

// The same into the tool settings file at `settingsPath`.
platform::FileReplaceResult SaveToolSettings(const CBrantelState& state,
                                             const std::string& settingsPath);

// True when `path` contains "ini" (case-sensitive, whole characters): only such a
// remembered path is loaded at start-up and allows a batch run.
bool IsUsablePath(const std::string& path);

// The file this run reads: BrantelCfg.ini beside the executable when anything of that
// name is there, else the user's own when it exists; empty when there is none.
// Runs InitModuleDir.
std::string FindToolSettingsFile();

// The places looked at, for messages: "/opt/brantel/BrantelCfg.ini or
// /home/u/.config/brantel/BrantelCfg.ini".
Utf8Text ToolSettingsPlaces();

// state.m_strConfigFile from the file FindToolSettingsFile finds; unchanged when none.
void LoadBrantelSettings(CBrantelState& state);

// Where `use` writes: the file FindToolSettingsFile finds; with none, beside the
// executable on Windows, else the user's own (its folder is created), for root too.
// Empty, with `problem` set, when no place can be used.
std::string ToolSettingsFileToWrite(Utf8Text& problem);
