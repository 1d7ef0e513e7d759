// Fuzzes the INI engine: parsing any bytes, every lookup on the names the input and the
// file itself give, and the writer's round trip.
//
// Input layout (FuzzedDataProvider): a section name, a key and a value as
// backslash-terminated strings, one byte of choices taken from the end, and the rest as
// the bytes of the file.
//
// The round trip writes key K of section S and then expects K to read back as the value
// the reader makes of the written line: without leading or trailing blanks and with one
// pair of quotes removed; every other lookup must answer as before. Only names and
// values that can stand on one line of a file are written: no CR, LF or NUL anywhere, no
// '=' in a key, no key that starts with '[' (the line would be a header), and in a
// UTF-16 file only ASCII (its text is converted, and invalid UTF-8 does not survive).
// The section name is not empty: a lookup of "" always reads the lines before the first
// header, while a write of "" that finds none of them appends a "[]" section.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inifile.h"

using platform::IniFile;

#include "fuzz_check.h"

namespace {

constexpr std::uint32_t kBufferSizes[] = {0, 1, 2, 3, 30, 260, 1024};

// A buffer size no value of the current input can fill: every value is shorter than the
// file's text, and UTF-16 text grows by at most half when converted.
std::uint32_t g_wholeSize = 0;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && platform::IsProfileBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && platform::IsProfileBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// Reads `section`/`key` with every buffer size into a heap buffer of exactly that size,
// so a byte written past it is caught, and checks the answers agree with each other.
// Returns the answer of the largest buffer.
std::string LookUp(const IniFile& file, std::string_view section, std::string_view key,
                   std::string_view def) {
    std::string longest;
    for (const std::uint32_t size : kBufferSizes) {
        std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
        buffer[0] = 'X';
        const std::uint32_t n = file.GetString(section, key, def, buffer.get(), size);
        if (size == 0) {
            FUZZ_CHECK(n == 0 && buffer[0] == 'X');
            continue;
        }
        FUZZ_CHECK(n < size);
        FUZZ_CHECK(buffer[n] == '\0' && std::strlen(buffer.get()) == n);
        const std::string got(buffer.get(), n);
        // A smaller buffer holds a prefix of what a larger one holds.
        FUZZ_CHECK(got.size() >= longest.size() && got.compare(0, longest.size(), longest) == 0);
        longest = got;
    }
    const std::string whole = file.GetString(section, key, def, g_wholeSize);
    FUZZ_CHECK(whole.compare(0, longest.size(), longest) == 0);
    const std::uint32_t value = file.GetInt(section, key, 7);
    const std::string thirty = file.GetString(section, key, "", 30);
    FUZZ_CHECK(value == (thirty.empty() ? 7u : platform::ParseProfileInt(thirty)));
    return whole;
}

// A lookup of a section and a key the way the file names them.
struct Name {
    std::string section, key;
};

std::vector<Name> NamesOf(const IniFile& file, const std::string& section, const std::string& key) {
    std::vector<Name> names{{section, key}, {section, "k"}, {"", key}};
    std::size_t count = 0;
    for (const IniFile::Section& s : file.Sections()) {
        names.push_back({std::string(s.name), key});
        for (const IniFile::Entry& e : s.entries) {
            if (++count > 256)
                return names;
            names.push_back({std::string(s.name), std::string(e.key)});
        }
    }
    return names;
}

// The index agrees with a scan in file order: the first section of a folded name (the
// unnamed section, first of all, answers ""), and in it the first entry of a folded key.
// A name cut at a NUL may end in a blank, which a lookup trims away: such a name is never
// found, and is not looked up here.
void CheckIndex(const IniFile& file) {
    std::size_t count = 0;
    const auto& sections = file.Sections();
    for (const IniFile::Section& s : sections) {
        if (Trim(s.name) != s.name)
            continue;
        const IniFile::Section* first = nullptr;
        for (const IniFile::Section& t : sections) {
            if (Trim(t.name) == t.name && file.FoldName(t.name) == file.FoldName(s.name)) {
                first = &t;
                break;
            }
        }
        FUZZ_CHECK(file.FindSection(s.name) == first);
        for (const IniFile::Entry& e : s.entries) {
            if (++count > 256)
                return;
            if (Trim(e.key) != e.key)
                continue;
            const IniFile::Entry* want = nullptr;
            for (const IniFile::Entry& f : first->entries) {
                if (Trim(f.key) == f.key && file.FoldName(f.key) == file.FoldName(e.key)) {
                    want = &f;
                    break;
                }
            }
            FUZZ_CHECK(file.FindEntry(s.name, e.key) == want);
        }
    }
}

bool OnOneLine(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == s.npos;
}

bool IsAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool Writable(const IniFile& file, std::string_view section, std::string_view key,
              std::string_view value) {
    if (!OnOneLine(section) || !OnOneLine(key) || !OnOneLine(value))
        return false;
    if (Trim(section).empty())
        return false;
    if (key.find('=') != key.npos || Trim(key).substr(0, 1) == "[")
        return false;
    if (file.GetEncoding() == IniFile::Encoding::utf16le ||
        file.GetEncoding() == IniFile::Encoding::utf16be) {
        return IsAscii(section) && IsAscii(key) && IsAscii(value);
    }
    return true;
}

bool SameName(const IniFile& file, std::string_view a, std::string_view b) {
    return file.FoldName(a) == file.FoldName(b);
}

void CheckRoundTrip(std::optional<std::string_view> bytes, const std::string& section,
                    const std::string& key, const std::string& value) {
    const IniFile before = IniFile::FromBytes(bytes.value_or(std::string_view()));
    if (!Writable(before, section, key, value))
        return;
    const std::optional<std::string> written =
        platform::ApplyProfileWrite(bytes, section, key, value);
    FUZZ_CHECK(written.has_value() || bytes.has_value());
    const IniFile after = IniFile::FromBytes(written ? std::string_view(*written) : *bytes);
    FUZZ_CHECK(after.GetEncoding() == before.GetEncoding());
    const std::string want(Unquote(Trim(value)));
    FUZZ_CHECK(after.GetString(section, key, "\x01missing", g_wholeSize) == want);
    if (!bytes)
        return;
    for (const Name& n : NamesOf(before, section, key)) {
        if (SameName(before, n.section, section) && SameName(before, n.key, key))
            continue;
        FUZZ_CHECK(before.GetString(n.section, n.key, "\x01missing", g_wholeSize) ==
                   after.GetString(n.section, n.key, "\x01missing", g_wholeSize));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(128);
    const std::uint8_t choice = input.ConsumeIntegral<std::uint8_t>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    g_wholeSize = static_cast<std::uint32_t>(2 * (bytes.size() + value.size()) + 64);

    const IniFile file = IniFile::FromBytes(bytes);
    CheckIndex(file);
    const std::string def = (choice & 1) ? value : std::string("\"d\"  ");
    for (const Name& n : NamesOf(file, section, key)) {
        LookUp(file, n.section, n.key, def);
    }
    CheckRoundTrip(std::string_view(bytes), section, key, value);
    if (choice & 2)
        CheckRoundTrip(std::nullopt, section, key, value);
    return 0;
}
