// The structural readings of a DDR configuration file without a byte-order mark, and
// the set-ups they give differently.
//
// The same bytes read two ways: by the double-byte rules of code page 936 (a lead byte
// 81-FE takes the next byte with it, a line break, '=' or ']' included), as the Windows
// tool reads them on a Chinese Windows, and byte by byte, as it reads them in a
// single-byte code page such as 1252 and as a UTF-8 reader does. Most files give the
// same set-ups both ways; where one does not, a write of that set-up depends on the
// machine that reads the file.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ddr/ddrinfo.h"
#include "platform/codepage.h"
#include "ini/inifile.h"
#include "text/utf8.h"

// A set-up that two readings of a file give differently.
struct ReadingDifference {
    int index = 0;          // the record
    unsigned line = 0;      // the line whose byte changes the reading (1-based), 0 if none is found
    bool nameOnly = false;  // only the display name differs: the blocks are the same
    Utf8Text cause;         // "the byte 0x97 at the end of line 2 takes the line break ..."
    Utf8Text what;          // "DDR_MODE is 0x00000001 read byte by byte, absent (0) on ..."
};

// "read byte by byte" for a single-byte code page or UTF-8, "on a Windows in code page
// 936" for a double-byte one.
Utf8Text ReadingLabel(platform::CodePage codePage);

// "byte by byte", or "in code page 936".
Utf8Text ReadingName(platform::CodePage codePage);

// Reads `text` (a file without a mark) as `primary` and as each other reading (byte by
// byte, and code page 936) and returns, in table order, each set-up whose section, values
// or name differ between `primary` and another reading. `toUtf8` shows a name of the
// file. Text in which no lead byte takes an ASCII byte with it (or ends the text) gives
// the same set-ups every way and is not parsed again: the result is empty. Time linear
// in the size of the text.
std::vector<ReadingDifference> CompareReadings(
    std::string_view text, platform::CodePage primary,
    const std::function<Utf8Text(std::string_view)>& toUtf8);

// A set-up table loaded from a file, with the sections it found.
struct LoadedTable {
    const DdrTable& table;
    const DdrSectionSet& present;
};

// The same for a file already parsed in the primary reading (its text and code page),
// and, when given, the table already loaded from it: neither is made again.
std::vector<ReadingDifference> CompareReadings(
    const platform::IniFile& file, const LoadedTable* loaded,
    const std::function<Utf8Text(std::string_view)>& toUtf8);

// True when `name` (valid UTF-8) has beyond ASCII only runs of two or more letters of
// Latin Extended or IPA (U+0100 to U+02AF), and at least one, and reads in GBK as Chinese
// characters and CJK punctuation alone: most likely GBK bytes that happen to be valid
// UTF-8 ("默频", C4 AC C6 B5, is "ĬƵ"). A name of European words (a lone "ü" or "č"
// between ASCII letters) is not taken for GBK.
bool NameLooksLikeGbk(std::string_view name);

// True when `file` has a DDR_NAME beyond ASCII and each such name NameLooksLikeGbk.
bool NamesLookLikeGbk(const platform::IniFile& file);
