#include "ini/inifile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


#include "ini/inifile_scan.h"
#include "ini/inifile_text.h"

namespace platform {

using namespace ini;

// The sections and entries of a file, and an open-addressing table from the hash of a
// folded section name to the first section of that name (slot value: index + 1, 0 for
// a free slot). Keys are found by a scan of their section that compares the stored hash
// first: a section holds a few dozen entries, and a table per section would cost more to
// build than the lookups it save. The store lives on the heap, so the entry ranges of
// the sections stay valid when the IniFile moves.
struct IniFile::Store {
    BlockList<Section> sections;
    BlockList<Entry> entries;
    struct Slot {
        std::uint32_t section = 0;  // index + 1, 0 for a free slot
        std::uint32_t hash = 0;     // of the folded name
    };
    std::vector<Slot> slots;  // a power of two of them, or none
    unsigned slotBits = 0;             // log2 of slots.size()
    std::size_t distinct = 0;          // sections in the table
};

namespace {

std::uint32_t CopyToBuffer(std::string_view s, char* buffer, std::uint32_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

}  // namespace

IniFile::NameList::NameList(std::span<const char* const> names) {
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * names.size()) {
        ++bits;
    }
    m_nBits = bits;
    m_slots.assign(std::size_t{1} << bits, 0);
    m_names.reserve(names.size());
    for (const char* name : names) {
        const std::string_view trimmed = TrimRight(TrimLeft(name));
        const std::uint32_t hash = HashFolded(trimmed);
        m_names.push_back({name, trimmed, hash});
        std::size_t at = hash >> (32 - m_nBits);
        while (m_slots[at] != 0) {
            at = (at + 1) & (m_slots.size() - 1);
        }
        m_slots[at] = static_cast<std::uint32_t>(m_names.size());
    }
}

std::ptrdiff_t IniFile::NameList::Find(std::string_view name) const {
    const std::uint32_t hash = HashFolded(name);
    std::ptrdiff_t found = -1;
    for (std::size_t at = hash >> (32 - m_nBits); m_slots[at] != 0;
         at = (at + 1) & (m_slots.size() - 1)) {
        const std::size_t index = m_slots[at] - 1;
        const Name& candidate = m_names[index];
        if (candidate.hash == hash && EqualsFoldedAscii(name, candidate.trimmed) &&
            (found < 0 || static_cast<std::ptrdiff_t>(index) < found)) {
            found = static_cast<std::ptrdiff_t>(index);
        }
    }
    return found;
}

IniFile::IniFile() : m_pText(std::make_unique<std::string>()), m_pStore(std::make_unique<Store>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const IniFile::BlockList<IniFile::Section>& IniFile::Sections() const {
    return Parsed().sections;
}

std::string_view IniFile::Text() const {
    return *m_pText;
}

std::string IniFile::FoldName(std::string_view name) const {
    const CharText chars(m_codePage);
    return chars.Fold(chars.Trim(name));
}

IniFile IniFile::FromBytes(std::string_view bytes, CodePage codePage) {
    IniFile file;
    file.m_encoding = Decode(bytes, *file.m_pText);
    // A file with a mark is held as UTF-8.
    file.m_codePage = file.m_encoding == Encoding::ansi ? codePage : CodePage(CodePage::kUtf8);
    file.m_bExists = true;
    return file;
}

IniFile IniFile::FromOwnedBytes(std::string&& bytes, CodePage codePage) {
    const std::string_view head = std::string_view(bytes).substr(0, 3);
    if (head == "\xEF\xBB\xBF" || head.substr(0, 2) == "\xFF\xFE" ||
        head.substr(0, 2) == "\xFE\xFF") {
        return FromBytes(bytes, codePage);  // a mark: the text is decoded into a copy
    }
    IniFile file;
    *file.m_pText = std::move(bytes);
    file.m_codePage = codePage;
    file.m_bExists = true;
    return file;
}

void IniFile::ReadAs(CodePage codePage) {
    if (m_encoding != Encoding::ansi || codePage.Id() == m_codePage.Id()) {
        return;
    }
    m_codePage = codePage;
    *m_pStore = Store();
    m_bParsed = false;
    m_bDoubleByte = false;
}

// Builds the sections, entries and section table of a file from its scanned lines.
class IniFile::Builder {
public:
    explicit Builder(const IniFile& file) : m_file(file) {}
    void OnSection(std::string_view name, unsigned line) { m_file.AddSection(name, line); }
    void OnEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                 unsigned line) {
        m_file.AddEntry(key, valueGap, valueLength, line);
    }

private:
    const IniFile& m_file;
};

const IniFile::Store& IniFile::Parsed() const {
    if (!m_bParsed) {
        Parse();
    }
    return *m_pStore;
}

void IniFile::AddSection(std::string_view name, unsigned line) const {
    Store& store = *m_pStore;
    Section section;
    section.name = name;
    section.isNamed = true;
    section.line = line;
    section.entries =
        EntryRange(&store.entries, static_cast<std::uint32_t>(store.entries.size()), 0);
    store.sections.push_back(section);

    // Only the first section of a name goes into the table.
    const CharText chars(m_codePage);
    if (2 * (store.distinct + 1) > store.slots.size()) {
        const unsigned bits = store.slots.empty() ? 6 : store.slotBits + 1;
        std::vector<Store::Slot> grown(std::size_t{1} << bits);
        const std::size_t mask = grown.size() - 1;
        for (const Store::Slot& slot : store.slots) {
            if (slot.section != 0) {
                std::size_t at = slot.hash >> (32 - bits);
                while (grown[at].section != 0) {
                    at = (at + 1) & mask;
                }
                grown[at] = slot;
            }
        }
        store.slots.swap(grown);
        store.slotBits = bits;
    }
    const std::size_t mask = store.slots.size() - 1;
    const std::uint32_t hash = HashName(chars, name);
    std::size_t at = hash >> (32 - store.slotBits);
    while (store.slots[at].section != 0) {
        if (store.slots[at].hash == hash &&
            SameName(chars, store.sections[store.slots[at].section - 1].name, name)) {
            return;
        }
        at = (at + 1) & mask;
    }
    store.slots[at] = {static_cast<std::uint32_t>(store.sections.size()), hash};
    ++store.distinct;
}

void IniFile::AddEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                       unsigned line) const {
    Store& store = *m_pStore;
    Entry entry;
    entry.key = key;
    entry.line = line;
    entry.m_nValueGap = static_cast<std::uint32_t>(valueGap);
    entry.m_nValueLength = static_cast<std::uint32_t>(valueLength);
    entry.m_nHash = m_bDoubleByte ? CharText(m_codePage).HashFoldedName(key) : HashFolded(key);
    store.entries.push_back(entry);
    ++store.sections.back().entries.m_nCount;
}

// Offsets and counts are 32-bit: text beyond 4 GiB - 1 bytes is not read (files are
// refused long before that).
std::string_view IniFile::ScannedText() const {
    const std::string_view text = *m_pText;
    return text.size() > UINT32_MAX ? text.substr(0, UINT32_MAX) : text;
}

void IniFile::Parse() const {
    const std::string_view text = ScannedText();
    Store& store = *m_pStore;
    store = Store();
    const CharText chars(m_codePage);
    m_bDoubleByte = chars.IsDoubleByte();
    m_bParsed = true;
    // The unnamed section is always the first "": it goes into the table like a header.
    AddSection(text.substr(0, 0), 0);
    store.sections.back().isNamed = false;
    Builder builder(*this);
    if (m_bDoubleByte) {
        ScanCharacters(text, chars, builder);
    } else {
        ScanBytes(text, builder);
    }
}

void IniFile::ReadTable(const NameList& sections, const NameList& keys, const TableSink& take) const {
    const CharText chars(m_codePage);
    std::vector<std::optional<std::string_view>> row(keys.size());
    if (m_bParsed || chars.IsDoubleByte()) {
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const Section* section = FindSection(sections.m_names[s].spelled);
            if (section == nullptr) {
                continue;
            }
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const Entry* entry = FindEntry(*section, keys.m_names[k].spelled);
                row[k].reset();
                if (entry != nullptr && entry->HasValue()) {
                    row[k] = chars.Unquote(entry->Value());
                }
            }
            take(s, row);
        }
        return;
    }
    // One pass over the text, keeping nothing of it: the first section of each name and
    // in it the first entry of each key are the ones a lookup reads. A row is handed over
    // when its section ends. Names of a file tend to come in the order of the lists, so
    // the name after the last one found is tried first.
    class Reader {
    public:
        Reader(const NameList& sections, const NameList& keys, const TableSink& take,
               const CharText& chars, std::vector<std::optional<std::string_view>>& row)
            : m_sections(sections), m_keys(keys), m_take(take), m_chars(chars), m_row(row),
              m_seen(sections.size(), 0), m_taken(keys.size(), 0) {}

        void OnSection(std::string_view name, unsigned) {
            Flush();
            m_current = Find(m_sections, name, m_expected);
            if (m_current >= 0 && m_seen[static_cast<std::size_t>(m_current)]) {
                m_current = -1;  // a later section of a name that came before
            }
            if (m_current >= 0) {
                m_expected = m_current + 1;
                m_seen[static_cast<std::size_t>(m_current)] = 1;
                // A key counts as taken in this section when it holds this section's mark.
                ++m_nMark;
                m_lastKey = -1;
            }
        }

        void OnEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                     unsigned) {
            if (m_current < 0) {
                return;
            }
            const std::ptrdiff_t k = Find(m_keys, key, m_lastKey + 1);
            if (k < 0 || m_taken[static_cast<std::size_t>(k)] == m_nMark) {
                return;
            }
            m_lastKey = k;
            m_taken[static_cast<std::size_t>(k)] = m_nMark;
            if (valueGap != 0) {
                m_row[static_cast<std::size_t>(k)] =
                    m_chars.Unquote(std::string_view(key.data() + valueGap, valueLength));
                m_bFilled = true;
            }
        }

        // Hands over the row of the section that ends.
        void Flush() {
            if (m_current < 0) {
                return;
            }
            m_take(static_cast<std::size_t>(m_current), m_row);
            if (m_bFilled) {
                std::fill(m_row.begin(), m_row.end(), std::nullopt);
                m_bFilled = false;
            }
            m_current = -1;
        }

    private:
        // The names of a list differ from each other as lookups compare them, so a match
        // with the expected one is the only match.
        static std::ptrdiff_t Find(const NameList& list, std::string_view name,
                                   std::ptrdiff_t expected) {
            if (expected >= 0 && static_cast<std::size_t>(expected) < list.size() &&
                EqualsFoldedAscii(name, list.m_names[static_cast<std::size_t>(expected)].trimmed)) {
                return expected;
            }
            return list.Find(name);
        }

        const NameList& m_sections;
        const NameList& m_keys;
        const TableSink& m_take;
        const CharText& m_chars;
        std::vector<std::optional<std::string_view>>& m_row;
        std::vector<unsigned char> m_seen;
        std::vector<std::size_t> m_taken;  // the mark of the section that took the key
        std::size_t m_nMark = 0;
        std::ptrdiff_t m_current = -1, m_lastKey = -1, m_expected = 0;
        bool m_bFilled = false;
    };
    Reader reader(sections, keys, take, chars, row);
    reader.OnSection("", 0);  // the lines before the first header
    ScanBytes<Reader, false>(ScannedText(), reader);  // the table needs no line numbers
    reader.Flush();
}

IniFile::SectionLookup IniFile::LookUpSection(std::string_view section,
                                              std::span<const std::string_view> keys) const {
    SectionLookup lookup;
    lookup.entries.resize(keys.size());
    if (m_bParsed || CharText(m_codePage).IsDoubleByte()) {
        const Section* found = FindSection(section);
        if (found == nullptr) {
            return lookup;
        }
        lookup.found = true;
        lookup.isNamed = found->isNamed;
        lookup.name = found->name;
        if (!found->entries.empty()) {
            lookup.last = found->entries.back();
        }
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (const Entry* entry = FindEntry(*found, keys[k])) {
                lookup.entries[k] = *entry;
            }
        }
        return lookup;
    }
    class Finder {
    public:
        Finder(std::string_view wanted, std::span<const std::string_view> keys,
               SectionLookup& lookup)
            : m_strWanted(TrimRight(TrimLeft(wanted))), m_lookup(lookup) {
            for (const std::string_view key : keys) {
                m_keys.push_back(TrimRight(TrimLeft(key)));
            }
            // The section "" is the unnamed one before the first header.
            m_bIn = m_lookup.found = m_strWanted.empty();
        }
        void OnSection(std::string_view name, unsigned) {
            if (m_lookup.found) {
                m_bIn = false;  // the section ended; a later one of its name is never read
            } else if (EqualsFoldedAscii(name, m_strWanted)) {
                m_bIn = m_lookup.found = m_lookup.isNamed = true;
                m_lookup.name = name;
            }
        }
        void OnEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                     unsigned line) {
            if (!m_bIn) {
                return;
            }
            Entry entry;
            entry.key = key;
            entry.line = line;
            entry.m_nValueGap = static_cast<std::uint32_t>(valueGap);
            entry.m_nValueLength = static_cast<std::uint32_t>(valueLength);
            m_lookup.last = entry;
            for (std::size_t k = 0; k < m_keys.size(); ++k) {
                if (!m_lookup.entries[k] && EqualsFoldedAscii(key, m_keys[k])) {
                    m_lookup.entries[k] = entry;
                }
            }
        }

    private:
        std::string_view m_strWanted;
        std::vector<std::string_view> m_keys;
        SectionLookup& m_lookup;
        bool m_bIn = false;
    };
    Finder finder(section, keys, lookup);
    ScanBytes(ScannedText(), finder);
    return lookup;
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    const Store& store = Parsed();
    if (store.slots.empty()) {
        return nullptr;
    }
    const CharText chars(m_codePage);
    const std::string_view wanted = chars.Trim(section);
    const std::size_t mask = store.slots.size() - 1;
    const std::uint32_t hash = HashName(chars, wanted);
    for (std::size_t at = hash >> (32 - store.slotBits); store.slots[at].section != 0;
         at = (at + 1) & mask) {
        const Store::Slot& slot = store.slots[at];
        if (slot.hash == hash) {
            const Section& candidate = store.sections[slot.section - 1];
            if (SameName(chars, candidate.name, wanted)) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    return found == nullptr ? nullptr : FindEntry(*found, key);
}

const IniFile::Entry* IniFile::FindEntry(const Section& section, std::string_view key) const {
    const CharText chars(m_codePage);
    const BlockList<Entry>& entries = m_pStore->entries;
    const std::size_t first = section.entries.m_nFirst, last = first + section.entries.m_nCount;
    if (!m_bDoubleByte) {
        // Byte text: compare folding both sides as they go, without a folded copy.
        const std::string_view wanted = chars.Trim(key);
        const std::uint32_t hash = HashFolded(wanted);
        for (std::size_t i = first; i < last; ++i) {
            const Entry& entry = entries[i];
            if (entry.m_nHash == hash && EqualsFoldedAscii(entry.key, wanted)) {
                return &entry;
            }
        }
        return nullptr;
    }
    const std::string wanted = FoldName(key);
    const std::uint32_t hash = HashFolded(wanted);
    for (std::size_t i = first; i < last; ++i) {
        const Entry& entry = entries[i];
        if (entry.m_nHash == hash && chars.Fold(entry.key) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

std::uint32_t IniFile::GetString(std::string_view section, std::string_view key,
                                 std::string_view def, char* buffer, std::uint32_t size) const {
    return GetString(FindSection(section), key, def, buffer, size);
}

std::uint32_t IniFile::GetString(const Section* section, std::string_view key, std::string_view def,
                                 char* buffer, std::uint32_t size) const {
    const Entry* entry = section == nullptr ? nullptr : FindEntry(*section, key);
    if (entry == nullptr || !entry->HasValue()) {
        return CopyToBuffer(CharText(m_codePage).PrepareDefault(def), buffer, size);
    }
    return CopyToBuffer(CharText(m_codePage).Unquote(entry->Value()), buffer, size);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                               std::uint32_t size) const {
    std::string out(size, '\0');
    out.resize(GetString(section, key, def, out.data(), size));
    return out;
}

std::uint32_t IniFile::GetInt(std::string_view section, std::string_view key, int def) const {
    return GetInt(FindSection(section), key, def);
}

std::uint32_t IniFile::GetInt(const Section* section, std::string_view key, int def) const {
    char buffer[kProfileIntBufferSize];
    const std::uint32_t length = GetString(section, key, "", buffer, sizeof buffer);
    if (length == 0) {
        return static_cast<std::uint32_t>(def);
    }
    return ParseProfileInt(std::string_view(buffer, length));
}

}  // namespace platform
