// What `use` and pick's `o` judge before the DDR configuration file is remembered. Where
// the tool settings file is lives in app/settings.h.
#pragma once

#include <string>
#include <vector>

#include "app/brantelstate.h"
#include "text/utf8.h"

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
