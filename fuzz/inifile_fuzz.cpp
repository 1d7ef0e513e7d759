// Fuzzes the INI engine: parsing any bytes, lookups of the names the input and the file
// itself give checked against a model built in one walk over the parsed file, and the
// writer's round trip. Built twice: as UTF-8 byte text (fuzz_inifile) and with
// BRANTEL_FUZZ_CODE_PAGE=936 as double-byte text (fuzz_inifile936), where a lead byte
// 81-FE takes the next byte with it, so trail bytes are never syntax, blanks or letters
// to fold.
//
// Input layout (FuzzedDataProvider): a section name, a key and a value as
// backslash-terminated strings, one byte of choices taken from the end, and the rest as
// the bytes of the file.
//
// Every input is parsed once (the writer edits that parsed file; only what it wrote is
// parsed again) and checked in time linear in its size: the model is one hash table from
// folded names to the first section, and in each first section from folded keys to the
// first entry; at most kMaxNames names are looked up, spread over the file. Integer
// answers are compared with the full integer reading, which the shortcut of GetInt for
// the usual shapes must match.
//
// The round trip (byte text only: the writer reads files in the process code page)
// writes key K of section S and then expects K to read back as the value the reader
// makes of the written line: without leading or trailing blanks and with one pair of
// quotes removed; every other looked-up name must answer as before. Only names and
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini/inifile.h"
#include "ini/inifile_write.h"

using platform::IniFile;

#include "fuzz_check.h"

namespace {

#ifdef BRANTEL_FUZZ_CODE_PAGE
constexpr unsigned kCodePage = BRANTEL_FUZZ_CODE_PAGE;
#else
constexpr unsigned kCodePage = platform::CodePage::kUtf8;
#endif

constexpr std::uint32_t kBufferSizes[] = {0, 1, 2, 3, 30, 260, 1024};
constexpr std::size_t kMaxNames = 32;

// The model's own reading of the text, independent of the engine's: in code page 936 a
// byte 81-FE takes the next byte with it (when there is one); everything else is a
// character of one byte.
bool IsLead(unsigned char b, const IniFile& file) {
    return kCodePage == 936 && file.GetEncoding() == IniFile::Encoding::ansi && b >= 0x81 &&
           b <= 0xFE;
}

std::size_t Next(const IniFile& file, std::string_view s, std::size_t pos) {
    return IsLead(static_cast<unsigned char>(s[pos]), file) && pos + 1 < s.size() ? pos + 2
                                                                                  : pos + 1;
}

bool IsBlank(char c) {
    return platform::IsProfileBlank(c);
}

// Trimmed as a lookup trims a name: blanks off the left byte by byte, off the right only
// where they are characters of their own.
std::string_view Trim(const IniFile& file, std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t next = Next(file, s, pos);
        if (next != pos + 1 || !IsBlank(s[pos]))
            keep = next;
        pos = next;
    }
    return s.substr(0, keep);
}

// Appends `s` folded as lookups compare names: single-byte capitals to small letters; a
// lead byte left alone at the very end is dropped.
void FoldInto(const IniFile& file, std::string_view s, std::string& out) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t next = Next(file, s, pos);
        if (next == pos + 2) {
            out.append(s.substr(pos, 2));
        } else if (IsLead(static_cast<unsigned char>(s[pos]), file)) {
            // a lone lead byte at the end
        } else {
            const char c = s[pos];
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        pos = next;
    }
}

std::string Fold(const IniFile& file, std::string_view s) {
    std::string out;
    out.reserve(s.size());
    FoldInto(file, s, out);
    return out;
}

std::size_t LastChar(const IniFile& file, std::string_view s) {
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < s.size(); pos = Next(file, s, pos)) last = pos;
    return last;
}

std::string_view Unquote(const IniFile& file, std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front() &&
        LastChar(file, s) == s.size() - 1) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// The default as a lookup answers it: cut at a NUL, trailing spaces off (the first
// character stays), unquoted.
std::string_view PreparedDefault(const IniFile& file, std::string_view def) {
    for (std::size_t pos = 0; pos < def.size(); pos = Next(file, def, pos)) {
        if (def[pos] == '\0') {
            def = def.substr(0, pos);
            break;
        }
    }
    while (def.size() > 1 && def.back() == ' ' && LastChar(file, def) == def.size() - 1)
        def.remove_suffix(1);
    return Unquote(file, def);
}

// The first section of each folded name, and in it the first entry of each folded key:
// one open-addressing table over every name of the file, keyed by the folded name and
// its owner (0 for a section name, 1 + the index of its first section for a key). The
// folded names lie in one string, so building the model allocates a few times per
// input, not once per name.
class Model {
public:
    struct Found {
        const IniFile::Section* section = nullptr;
        std::uint32_t owner = 0;  // of the section's keys
    };

    explicit Model(const IniFile& file) : m_file(file) {
        std::size_t names = 0;
        for (const IniFile::Section& s : file.Sections()) names += 1 + s.entries.size();
        std::size_t slots = 16;
        while (slots < 2 * names) slots *= 2;
        m_slots.assign(slots, Slot{});
        m_folded.reserve(file.Text().size());
        std::uint32_t index = 0;
        for (const IniFile::Section& s : file.Sections()) {
            ++index;
            if (!Insert(0, s.name, &s, index))
                continue;  // a later section of a name: never read
            for (const IniFile::Entry& e : s.entries) Insert(index, e.key, &e, 0);
        }
    }

    // The section a lookup of `name` reads (name as asked, untrimmed), or nullopt.
    std::optional<Found> FindSection(std::string_view name) const {
        const Slot* slot = Find(0, Trim(m_file, name));
        if (slot == nullptr)
            return std::nullopt;
        const auto* section = static_cast<const IniFile::Section*>(slot->what);
        return Found{section, slot->keys};
    }

    const IniFile::Entry* FindEntry(std::string_view section, std::string_view key) const {
        const std::optional<Found> found = FindSection(section);
        if (!found)
            return nullptr;
        const Slot* slot = Find(found->owner, Trim(m_file, key));
        return slot == nullptr ? nullptr : static_cast<const IniFile::Entry*>(slot->what);
    }

    // What a lookup answers that reads `entry` (null: a missing section or key).
    static std::string_view Answer(const IniFile& file, const IniFile::Entry* entry,
                                   std::string_view def) {
        if (entry == nullptr || !entry->HasValue())
            return PreparedDefault(file, def);
        return Unquote(file, entry->Value());
    }

private:
    struct Slot {
        const void* what = nullptr;  // null: a free slot
        std::size_t hash = 0;
        std::uint32_t owner = 0;
        std::uint32_t keys = 0;  // of a section: the owner of its keys
        std::uint32_t offset = 0, length = 0;  // of the folded name in m_folded
    };

    std::size_t Hash(std::uint32_t owner, std::string_view folded) const {
        return std::hash<std::string_view>()(folded) ^ (owner * 0x9E3779B97F4A7C15u);
    }

    // Adds a name unless its folded form is there already; true when it was added.
    bool Insert(std::uint32_t owner, std::string_view name, const void* what, std::uint32_t keys) {
        const std::size_t offset = m_folded.size();
        FoldInto(m_file, name, m_folded);
        const std::string_view folded(m_folded.data() + offset, m_folded.size() - offset);
        const std::size_t hash = Hash(owner, folded);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hash & mask;
        for (; m_slots[at].what != nullptr; at = (at + 1) & mask) {
            if (Matches(m_slots[at], hash, owner, folded)) {
                m_folded.resize(offset);
                return false;
            }
        }
        m_slots[at] = {what, hash, owner, keys, static_cast<std::uint32_t>(offset),
                       static_cast<std::uint32_t>(folded.size())};
        return true;
    }

    const Slot* Find(std::uint32_t owner, std::string_view trimmed) const {
        m_scratch.clear();
        FoldInto(m_file, trimmed, m_scratch);
        const std::size_t hash = Hash(owner, m_scratch);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask; m_slots[at].what != nullptr; at = (at + 1) & mask) {
            if (Matches(m_slots[at], hash, owner, m_scratch))
                return &m_slots[at];
        }
        return nullptr;
    }

    bool Matches(const Slot& slot, std::size_t hash, std::uint32_t owner,
                 std::string_view folded) const {
        return slot.hash == hash && slot.owner == owner &&
               std::string_view(m_folded).substr(slot.offset, slot.length) == folded;
    }

    const IniFile& m_file;
    std::vector<Slot> m_slots;
    std::string m_folded;
    mutable std::string m_scratch;
};

// A lookup of a section and a key.
struct Name {
    std::string section, key;
};

// The names of the input and up to kMaxNames of the file, spread evenly over its entries
// and sections. A name of the file that ends in a blank after a NUL cut is never found
// by a lookup, which trims it away; it is looked up all the same, the model trims too.
std::vector<Name> NamesOf(const IniFile& file, const std::string& section, const std::string& key) {
    std::vector<Name> names{{section, key}, {section, "k"}, {"", key}};
    std::size_t count = 0;
    for (const IniFile::Section& s : file.Sections()) count += 1 + s.entries.size();
    const std::size_t step = count / kMaxNames + 1;
    std::size_t i = 0;
    for (const IniFile::Section& s : file.Sections()) {
        if (i++ % step == 0)
            names.push_back({std::string(s.name), key});
        for (const IniFile::Entry& e : s.entries) {
            if (i++ % step == 0)
                names.push_back({std::string(s.name), std::string(e.key)});
        }
    }
    return names;
}

// One name: the engine finds what the model finds, answers what the model answers, and
// one buffer size (a different one for each name) gets a prefix of that answer in a heap
// buffer of exactly that size, so a byte written past it is caught.
constexpr char kMissing[] = "\x01missing";

// True when a lookup answers exactly `want`: read with a buffer two bytes longer, so an
// answer that is longer shows as a longer copy. `scratch` is reused across lookups.
bool Answers(const IniFile& file, const std::string& section, const std::string& key,
             std::string_view def, std::string_view want, std::string& scratch) {
    scratch.resize(want.size() + 2);
    const std::uint32_t got = file.GetString(section, key, def, scratch.data(),
                                             static_cast<std::uint32_t>(scratch.size()));
    return std::string_view(scratch.data(), got) == want;
}

// Returns what the name answers with the default kMissing.
std::string_view CheckName(const IniFile& file, const Model& model, const Name& n,
                           std::string_view def, std::size_t which, std::string& scratch) {
    const std::optional<Model::Found> found = model.FindSection(n.section);
    const IniFile::Section* section = file.FindSection(n.section);
    FUZZ_CHECK(section == (found ? found->section : nullptr));
    const IniFile::Entry* entry = model.FindEntry(n.section, n.key);
    FUZZ_CHECK(file.FindEntry(n.section, n.key) == entry);

    // By name once; the other answers in the section found.
    const std::string_view want = Model::Answer(file, entry, def);
    FUZZ_CHECK(Answers(file, n.section, n.key, def, want, scratch));

    const std::uint32_t size = kBufferSizes[which % std::size(kBufferSizes)];
    std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
    buffer[0] = 'X';
    const std::uint32_t got = file.GetString(section, n.key, def, buffer.get(), size);
    if (size == 0) {
        FUZZ_CHECK(got == 0 && buffer[0] == 'X');
    } else {
        FUZZ_CHECK(got == std::min<std::size_t>(want.size(), size - 1));
        FUZZ_CHECK(buffer[got] == '\0' && std::memcmp(buffer.get(), want.data(), got) == 0);
    }

    // The integer as the full reader takes it (GetInt reads the usual shapes at once).
    const std::string_view thirty = Model::Answer(file, entry, "").substr(0, 29);
    const std::uint32_t wantInt = thirty.empty() ? 7u : platform::ReadProfileInt(thirty).value;
    FUZZ_CHECK(((which & 8) ? file.GetInt(n.section, n.key, 7) : file.GetInt(section, n.key, 7)) ==
               wantInt);
    return Model::Answer(file, entry, kMissing);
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
    if (Trim(file, section).empty())
        return false;
    if (key.find('=') != key.npos || Trim(file, key).substr(0, 1) == "[")
        return false;
    if (file.GetEncoding() == IniFile::Encoding::utf16le ||
        file.GetEncoding() == IniFile::Encoding::utf16be) {
        return IsAscii(section) && IsAscii(key) && IsAscii(value);
    }
    return true;
}

// `before` is the parsed file of `bytes` (nullopt: no file), `answers` what its names
// answered with the default kMissing.
void CheckRoundTrip(const IniFile& before, std::optional<std::string_view> bytes,
                    const std::string& section, const std::string& key, const std::string& value,
                    const std::vector<Name>& names, const std::vector<std::string_view>& answers,
                    std::string& scratch) {
    if (!Writable(before, section, key, value))
        return;
    // The edit of the file parsed already (the bytes' version parses them the same way
    // first), so that the input is parsed once.
    const std::optional<std::string> written =
        bytes ? platform::ApplyProfileWrite(before, section, key, value)
              : platform::ApplyProfileWrite(std::nullopt, section, key, value);
    FUZZ_CHECK(written.has_value() || bytes.has_value());
    const IniFile after = IniFile::FromBytes(written ? std::string_view(*written) : *bytes);
    FUZZ_CHECK(after.GetEncoding() == before.GetEncoding());
    FUZZ_CHECK(Answers(after, section, key, kMissing, Unquote(before, Trim(before, value)), scratch));
    const std::string writtenSection = Fold(before, Trim(before, section));
    const std::string writtenKey = Fold(before, Trim(before, key));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& n = names[i];
        if (Fold(before, Trim(before, n.section)) == writtenSection &&
            Fold(before, Trim(before, n.key)) == writtenKey)
            continue;
        FUZZ_CHECK(Answers(after, n.section, n.key, kMissing, answers[i], scratch));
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

    const IniFile file = IniFile::FromBytes(bytes, platform::CodePage(kCodePage));
    const Model model(file);
    const std::string def = (choice & 1) ? value : std::string("\"d\"  ");
    const std::vector<Name> names = NamesOf(file, section, key);
    std::string scratch;
    std::vector<std::string_view> answers;
    answers.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        answers.push_back(CheckName(file, model, names[i], def, i + choice, scratch));
    }
    // The integer reader's shortcut for the usual shapes answers as the full reading.
    FUZZ_CHECK(platform::ParseProfileInt(value) == platform::ReadProfileInt(value).value);
    if (kCodePage == platform::CodePage::kUtf8) {
        CheckRoundTrip(file, std::string_view(bytes), section, key, value, names, answers, scratch);
        if (choice & 2) {
            const IniFile none = IniFile::FromBytes("");
            CheckRoundTrip(none, std::nullopt, section, key, value, {}, {}, scratch);
        }
    }
    return 0;
}
