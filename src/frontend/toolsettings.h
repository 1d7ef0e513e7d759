// What `use` and pick's `o` judge before the DDR configuration file is remembered. Where
// the tool settings file is lives in app/settings.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/brantelstate.h"
#include "text/utf8.h"

// Where the remembered DDR configuration file is kept, for the help.
#ifdef _WIN32
inline constexpr std::string_view kToolSettingsNote =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini\n"
    "beside Brantel.com, the one Brantel.exe reads and writes too.\n";
#else
inline constexpr std::string_view kToolSettingsNote =
    "The remembered DDR configuration file is kept in the tool settings file BrantelCfg.ini:\n"
    "the one beside the brantel executable when there is one, else\n"
    "$XDG_CONFIG_HOME/brantel/BrantelCfg.ini (default ~/.config/brantel/BrantelCfg.ini).\n"
    "'use' writes the one that was found; with none, the per-user one (its folder is\n"
    "made), for root too: 'use' never makes one beside the executable.\n";
#endif

// What remembering the DDR configuration file `given` would come to, as `use` and pick's
// `o` judge it before they write the tool settings file.
struct PathToRemember {
    std::string path;                   // the absolute path that is written
    Utf8Text error;                  // why it is refused (a full message); empty: it may be
    std::vector<Utf8Text> warnings;  // what a later run will make of it
};

// Refuses a path that later runs would not read back as the same file (a line break,
// blanks the reader takes off its end, more than 259 bytes), a file that cannot be read
// now (missing, a folder, larger than 64 MiB) and a path without lower-case "ini", which
// later runs never load (with `force` that is a warning); warns of a file that is not
// text and of a file without any DDR_CONFIG_ section.
PathToRemember CheckPathToRemember(const std::string& given, bool force = false);
