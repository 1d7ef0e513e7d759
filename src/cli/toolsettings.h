// Which tool settings file (BrantelCfg.ini) brantel reads and `use` writes: the one
// beside the executable (a portable install, as on Windows), else the user's own in
// $XDG_CONFIG_HOME/brantel/ (default ~/.config/brantel/), so that a tool installed in a
// folder its user cannot write still remembers a DDR configuration file.
#pragma once

#include <string>

#include "app/brantelstate.h"

// The file this run reads: BrantelCfg.ini beside the executable when anything of that
// name is there, else the user's own when it exists; empty when there is none.
// Runs InitModuleDir.
std::string FindToolSettingsFile();

// The places looked at, for messages: "/opt/brantel/BrantelCfg.ini or
// /home/u/.config/brantel/BrantelCfg.ini".
std::string ToolSettingsPlaces();

// state.m_strConfigFile from the file FindToolSettingsFile finds; unchanged when none.
void LoadBrantelSettings(CBrantelState& state);

// Where `use` writes: the file FindToolSettingsFile finds; with none, beside the
// executable on Windows, else the user's own (its folder is created), for root too. Empty after a message on standard error when no place can be used.
std::string ToolSettingsFileToWrite();
