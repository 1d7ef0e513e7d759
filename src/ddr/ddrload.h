// Loading a set-up table from a DDR configuration file read once, with what the load found:
// whether the file could be read, what it holds, and which sections it has. The Windows
// dialog says with it why a list is empty, and its batch line refuses with it a block the
// file does not hold.
#pragma once

#include <string>

#include "ddr/ddrinfo.h"

struct DdrLoadResult {
    DdrTable table;         // what LoadDdrInfo gives for the file
    std::string path;       // the file as the caller named it
    bool read = false;      // the file was read
    std::string why;        // when it was not: the cause in the system's words
    bool empty = false;     // read, and no byte in it (a byte-order mark alone counts as none)
    bool text = true;       // read, and no control byte in it that text never holds (NUL ...)
    DdrSectionSet present;  // the records whose section the file has
    int named = 0;          // the records with a name: the entries a list shows

    // "PATH: cannot read the DDR configuration file: CAUSE", "PATH is empty.", "PATH is not
    // a text file.", "PATH has no section DDR_CONFIG_0001 to DDR_CONFIG_0256." or "PATH has 3
    // sections DDR_CONFIG_..., none with a DDR_NAME.": why the load gives no entry. Empty
    // when it gives one.
    std::string WhyNoEntry() const;

    // "PATH has no section DDR_CONFIG_0099; nothing is written." or, for a file that was
    // not read, "PATH: cannot read the DDR configuration file: CAUSE; nothing is written.":
    // why record `index` is not to be written. Empty when the file has its section.
    std::string WhyNotWritten(int index) const;
};

// The table of the file at `path` as LoadDdrInfo gives it (the same 17 look-ups per
// section, answered by the file read once in the active code page, the names as the
// profile functions give them back: ThroughProfileText), and what the file held. Where
// LoadDdrInfo asks the profile functions for every key (Windows), this is its fast form:
// a file of 200,000 other sections takes milliseconds, not minutes. A file that cannot be read (missing, a folder, not a regular file, larger than
// IniFile::kMaxFileSize) gives empty records, as LoadDdrInfo does.
DdrLoadResult LoadDdrFile(const std::string& path);
