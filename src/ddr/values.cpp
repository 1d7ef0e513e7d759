#include "ddr/values.h"

#include <algorithm>
#include "text/escape.h"

#include "ddr/ddrinfo.h"
#include "ini/inifile.h"
#include "text/escape.h"
#include "text/hex.h"

namespace {

// What the loader reads from `key` = `value` in a section: the profile writer's rules
// (leading blanks dropped) and the reader's (trimmed, unquoted, cut to the buffer).
platform::IniFile WrittenAlone(std::string_view key, std::string_view value) {
    return platform::IniFile::FromBytes("[s]\r\n" + std::string(key) + "=" + std::string(value) +
                                        "\r\n");
}

}  // namespace

// The result is a view into the caller's text and must not outlive it. Text made up of blanks
// gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && platform::IsProfileBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && platform::IsProfileBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Returns a position in g_pszDdrRegKeys, or -1, which callers must test before using it as an
// index.
int RegisterKeyIndex(std::string_view key) {
    key = TrimBlanks(key);
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        const std::string_view known = g_pszDdrRegKeys[static_cast<std::size_t>(k)];
        // A different length makes `same` false before the loop starts, so known[i] is not read
        // past its end.
        bool same = known.size() == key.size();
        for (std::size_t i = 0; same && i < key.size(); ++i) {
            // Only the given key is raised to upper case, so the table's keys must be in upper
            // case to match. Bytes outside a to z stay as they are, whatever the locale.
            const char c =
                key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
            same = c == known[i];
        }
        if (same) {
            return k;
        }
    }
    return -1;
}

bool IsNameKey(std::string_view key) {
    key = TrimBlanks(key);
    constexpr std::string_view kName = DDR_NAME_KEY;
    if (key.size() != kName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c =
            key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
        if (c != kName[i]) {
            return false;
        }
    }
    return true;
}

// The order of the tests matters: length first, then form, then range. Once the length test has
// passed, `read` is the whole value, so `readsAs` holds for the full text in the later messages.
std::optional<ValueJudgement> JudgeValue(std::string_view value, const NameToUtf8& shown) {
    const std::string_view read = value.substr(
        0, std::min<std::size_t>(value.size(), platform::kProfileIntBufferSize - 1));
    const Utf8Text readsAs = Hex32(platform::ParseProfileInt(read));
    if (value.size() > read.size()) {
        return ValueJudgement{ValueFault::tooLong,
                              "is " + Utf8Text::Number(value.size()) +
                                  " bytes long; the reader takes only '" + shown(read) +
                                  "', which reads as " + readsAs};
    }
    const platform::ProfileIntReading reading = platform::ReadProfileInt(value);
    // Blanks after the number are accepted, anything else is not: "12 " passes, while "12abc"
    // stops after two digits and is reported. The test for zero digits catches an empty value,
    // where `rest` equals the size.
    std::size_t rest = reading.end;
    while (rest < value.size() && platform::IsProfileBlank(value[rest])) {
        ++rest;
    }
    if (reading.digits == 0 || rest != value.size()) {
        Utf8Text text = "is not a whole integer; it reads as " + readsAs;
        if (value.find("0X") != std::string_view::npos ||
            value.find("0O") != std::string_view::npos ||
            value.find("0B") != std::string_view::npos) {
            text += " (the prefixes 0x, 0o and 0b are lower case)";
        }
        return ValueJudgement{ValueFault::notAnInteger, std::move(text)};
    }
    if (reading.wrapped) {
        return ValueJudgement{ValueFault::outOfRange,
                              "does not fit in 32 bits; it reads as " + readsAs};
    }
    return std::nullopt;
}

// Returns nothing when the value is fine. A quoted value too long for the reader skips the quote
// message, so that JudgeValue reports its length instead.
std::optional<Utf8Text> ValueProblem(const std::string& value) {
    // A value on the command line is written as it is: quotes would be kept in the file.
    if (value.find_first_of("\"'") != std::string::npos &&
        value.size() < platform::kProfileIntBufferSize) {
        return Utf8Text("has quotes; give the integer alone");
    }
    if (std::optional<ValueJudgement> judged =
            JudgeValue(value, [](std::string_view text) { return Shown(text); })) {
        return std::move(judged->text);
    }
    return std::nullopt;
}

std::optional<Utf8Text> NameProblem(const std::string& raw, const NameToUtf8& toUtf8) {
    // Must come before WrittenAlone, where a line break would split the name and start another
    // line of the file.
    if (raw.find_first_of("\r\n") != std::string::npos) {
        return Utf8Text("has a line break, which would end the line in the file");
    }
    // DDR_NAME_SIZE includes the closing NUL, so 1023 bytes fit and 1024 do not.
    if (raw.size() >= DDR_NAME_SIZE) {
        return "is " + Utf8Text::Number(raw.size()) +
               " bytes long in the file; the reader keeps only the first " +
               Utf8Text::Number(DDR_NAME_SIZE - 1);
    }
    // Reading the name back applies the reader's own trimming and unquoting without repeating
    // those rules here. A name typed as "Fast" with its quotes comes back as Fast, differs from
    // `raw` and is reported.
    const std::string back =
        WrittenAlone(DDR_NAME_KEY, raw).GetString("s", DDR_NAME_KEY, "", DDR_NAME_SIZE);
    if (back != raw) {
        // Control bytes are escaped after the conversion to UTF-8, which keeps the message on one
        // line.
        return "would read back as '" + EscapeControlBytes(toUtf8(back).str()) +
               "' (blanks at either end and one pair of quotes around it are not kept)";
    }
    return std::nullopt;
}
