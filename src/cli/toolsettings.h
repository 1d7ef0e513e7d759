// Which tool settings file (BrantelCfg.ini) brantel reads and `use` writes: the one
// beside the executable (a portable install, as on Windows), else the user's own in
// $XDG_CONFIG_HOME/brantel/ (default ~/.config/brantel/), so that a tool installed in a
// folder its user cannot write still remembers a DDR configuration file.
#pragma once

#include <string>
#include <vector>

#include "app/brantelstate.h"
#include "text/utf8.h"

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
// executable on Windows, else the user's own (its folder is created), for root too. Empty after a message on standard error when no place can be used.
std::string ToolSettingsFileToWrite();

// What remembering the DDR configuration file `given` would come to, as `use` and pick's
// `o` judge it before they write the tool settings file.
struct PathToRemember {
    std::string path;                   // the absolute path that is written
    Utf8Text error;                  // why it is refused (a full message); empty: it may be
    std::vector<Utf8Text> warnings;  // what a later run will make of it
};

// Refuses a path that later runs would not read back as the same file (a line break,
// blanks the reader takes off its end, more than 259 bytes) and a file that cannot be
// read now (missing, a folder, larger than 64 MiB); warns of a path without "ini" (never
// loaded), a file that is not text, and a file without any DDR_CONFIG_ section.
PathToRemember CheckPathToRemember(const std::string& given);
