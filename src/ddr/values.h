// The rules a register value and a display name must keep to be read back as written,
// and the keys of a DDR section as the loader's lookups compare them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ddr/setupdiff.h"
#include "text/utf8.h"

// `text` without the blanks a profile lookup trims at either end.
std::string_view TrimBlanks(std::string_view text);

// 0..15 for a register key as lookups compare it (trimmed, ASCII letters folded), or -1.
int RegisterKeyIndex(std::string_view key);

// True for DDR_NAME as lookups compare it.
bool IsNameKey(std::string_view key);

// What keeps the integer reader from reading a register value as the whole 32-bit
// integer it spells.
enum class ValueFault {
    tooLong,       // longer than the 29 bytes the reader takes
    notAnInteger,  // not a whole integer of the accepted forms
    outOfRange,    // does not fit in 32 bits
};

struct ValueJudgement {
    ValueFault fault;
    // What follows the value in a message: "is 31 bytes long; the reader takes only
    // 'READ', which reads as 0x...", "is not a whole integer; it reads as 0x...", "does
    // not fit in 32 bits; it reads as 0x...". The part read is shown through `shown`.
    Utf8Text text;
};

// The judgement of `value` (unquoted, as a lookup returns it, blanks at its end allowed)
// as the integer reader reads it; nullopt when it reads it whole. Takes time linear in
// its size.
std::optional<ValueJudgement> JudgeValue(std::string_view value, const NameToUtf8& shown);

// Why the integer reader would not read `value` (given on the command line) as the whole
// 32-bit integer it spells, with what it would read; nullopt when it reads it so.
std::optional<Utf8Text> ValueProblem(const std::string& value);

// Why the loader would not read `raw` (a name as the file is to hold it) back as it is,
// with what it would read (shown through `toUtf8`); nullopt when it would.
std::optional<Utf8Text> NameProblem(const std::string& raw, const NameToUtf8& toUtf8);
