// The findings of 'brantel check': what in a DDR configuration file makes a write wrong
// or surprising, judged by what the loader really reads from it.
#pragma once

#include <string>
#include <vector>

class DdrConfig;

struct CheckFinding {
    unsigned line;     // 1-based line of the file the finding is about
    std::string text;  // one line, UTF-8, without a line break
};

// All findings for the file `config` has read, ordered by line:
//  - an unknown key in a DDR section, with the closest known key;
//  - a register key that is missing, has no '=' or an empty value (written as 0);
//  - a register value that is not a whole integer of the accepted forms, does not fit
//    in 32 bits, or is longer than the 29 bytes the integer reader takes;
//  - a duplicate key or DDR section (only the first is read);
//  - two records with one display name;
//  - a section with registers but no name (never listed);
//  - a name longer than 1023 bytes (cut);
//  - a section that looks like a DDR section but is never read, a '[' line without ']',
//    and register keys before the first section.
// Uses only config.File(); g_DdrInfo is not needed.
std::vector<CheckFinding> CheckDdrConfig(const DdrConfig& config);
