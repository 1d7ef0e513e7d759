// The findings of 'brantel check': what in a DDR configuration file makes a write wrong
// or surprising, judged by what the loader really reads from it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class DdrConfig;

struct CheckFinding {
    unsigned line;     // 1-based line of the file the finding is about; 0: the whole file
    const char* kind;  // one fixed word per kind of finding, for scripts (see below)
    std::string text;  // one line, UTF-8, without a line break
};

// Called once for each finding, as it is found.
using CheckReport = std::function<void(const CheckFinding&)>;

// Reports every finding for the file `config` has read to `report`, in the order of their
// lines (those of one line in a fixed order), and returns how many there were. Findings
// are not kept: memory does not grow with their number. The kinds:
//  - no-set-up: the file has no section the loader reads (empty, or not such a file);
//  - unknown-key: a key of a DDR section that no lookup reads, with the closest known
//    key when one is a few edits away (';' and '#' lines are comments: never reported);
//  - missing-key, no-value, empty-value: a register key that is missing, has no '=' or
//    has an empty value (written as 0);
//  - not-an-integer, out-of-range, too-long: a register value that is not a whole
//    integer of the accepted forms, does not fit in 32 bits, or is longer than the 29
//    bytes the integer reader takes;
//  - duplicate-key, duplicate-section: only the first is read;
//  - shared-name: two records with one display name;
//  - no-name: a section with registers but no name (never listed);
//  - long-name: a name longer than 1023 bytes (cut);
//  - comment-in-name: "; text" or "# text" after a blank in the DDR_NAME read, which is
//    part of the name (a value has no comments after it);
//  - nul: a NUL byte in a section header or in a line of a DDR section, which cuts the
//    name or value the reader sees;
//  - never-read: a section that looks like a DDR section but is never read (blanks,
//    '-', '_' and '.' between its parts count for nothing: [DDR CONFIG 0002]);
//  - stray-register: a DDR key in a named section that is not read as a set-up and is
//    not never-read (once per section);
//  - not-a-header: a '[' line without ']';
//  - before-section: a register key before the first section;
//  - mixed-encoding: a name in UTF-8 in a file whose other text is not UTF-8 (GBK);
//  - gbk-as-utf8: a name of a file that is valid UTF-8 and whose names read as Latin or
//    IPA letters in UTF-8 but as Chinese in GBK (DdrConfig::NamesLookLikeGbk);
//  - two-readings: a line whose byte changes the reading of the file between code page
//    936 and byte by byte for a set-up (ddr/readings.h), naming each set-up it changes;
//    first among the findings of its line.
// Takes time linear in the size of the file. Uses only config.File() and config.Path();
// the config need not hold its set-up table.
std::size_t CheckDdrConfig(const DdrConfig& config, const CheckReport& report);
