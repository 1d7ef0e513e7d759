// IniFile: a profile (INI) file parsed once, answering lookups exactly as the Windows
// profile functions GetPrivateProfileStringA and GetPrivateProfileIntA answer them,
// and the edit that WritePrivateProfileStringA makes.
//
// The accepted format, rule by rule:
//  - Encoding from the first bytes: EF BB BF is UTF-8, FF FE UTF-16LE, FE FF UTF-16BE;
//    the mark is removed and UTF-16 text is converted to UTF-8. Anything else is taken
//    as it is (bytes of the ANSI code page). In a double-byte code page a lead byte
//    takes the next byte with it, so no trail byte ever counts as any of the bytes below
//    (line end, blank, NUL, '=', ']', quote) nor as a letter to fold.
//  - Any run of CR and LF ends a line. A line is trimmed of blanks (bytes 09-0D, 1A and
//    20) at both ends; empty lines are skipped. A NUL is an ordinary byte while the
//    line is split, but every name and value ends at its first NUL.
//  - A line that starts with '[' and holds a ']' is a section header; its name is the
//    text between the '[' and the last ']', trimmed. Text after the ']' is ignored. A
//    '[' line without ']' is an ordinary line.
//  - Any other line is an entry of the current section: the key is the text before the
//    first '=', right-trimmed; the value the text after it, left-trimmed. A line without
//    '=' is a key without a value. Lines before the first header belong to an unnamed
//    section, which a lookup of the section "" finds. ';' and '#' lines are ordinary entries, and
//    there are no comments after a value.
//
// Lookups:
//  - The requested section and key are trimmed and compared with the names of the file
//    folding ASCII letters only. Only the first section of a name is searched, and in it
//    only the first entry of a key; an entry without '=' answers as a missing key.
//  - A value of two or more bytes between one pair of matching quotes (" or ') loses
//    them. A default loses its trailing spaces (an all-space default keeps one) and is
//    unquoted the same way.
//
// IniFile keeps the text it was made from; it is move-only and every view it hands out
// lives as long as the object. It parses the text when it is first looked into, so one
// IniFile is not to be used from two threads at once. Memory: the text, 32 bytes for each
// entry and 40 for each section, allocated in blocks that never move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ini/inifile_int.h"
#include "platform/codepage.h"
#include "platform/filereplace.h"

namespace platform {

class IniFile {
public:
    class Entry;
    class Section;

    // A list that never moves what it holds: elements live in fixed-size blocks, so a
    // growing list copies nothing and its peak size stays that of its elements.
    template <class T>
    class BlockList {
    public:
        static constexpr std::size_t kBlockShift = 6;
        static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;

        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            using pointer = const T*;
            using reference = const T&;
            const_iterator() = default;
            const_iterator(const BlockList* list, std::size_t index)
                : m_pList(list), m_nIndex(index) {}
            const T& operator*() const { return (*m_pList)[m_nIndex]; }
            const T* operator->() const { return &(*m_pList)[m_nIndex]; }
            const_iterator& operator++() {
                ++m_nIndex;
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator old = *this;
                ++m_nIndex;
                return old;
            }
            bool operator==(const const_iterator& o) const { return m_nIndex == o.m_nIndex; }
            bool operator!=(const const_iterator& o) const { return m_nIndex != o.m_nIndex; }

        private:
            const BlockList* m_pList = nullptr;
            std::size_t m_nIndex = 0;
        };

        std::size_t size() const { return m_nSize; }
        bool empty() const { return m_nSize == 0; }
        const T& operator[](std::size_t i) const {
            return m_blocks[i >> kBlockShift][i & (kBlockSize - 1)];
        }
        T& operator[](std::size_t i) { return m_blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
        const T& front() const { return (*this)[0]; }
        const T& back() const { return (*this)[m_nSize - 1]; }
        T& back() { return (*this)[m_nSize - 1]; }
        const_iterator begin() const { return const_iterator(this, 0); }
        const_iterator end() const { return const_iterator(this, m_nSize); }

        T& push_back(const T& value) {
            if ((m_nSize & (kBlockSize - 1)) == 0) {
                m_blocks.push_back(std::make_unique<T[]>(kBlockSize));
            }
            T& slot = (*this)[m_nSize++];
            slot = value;
            return slot;
        }
        void clear() {
            m_blocks.clear();
            m_nSize = 0;
        }

    private:
        std::vector<std::unique_ptr<T[]>> m_blocks;
        std::size_t m_nSize = 0;
    };

    // One line of a section that is no header. 32 bytes, whatever the line holds.
    class Entry {
    public:
        std::string_view key;  // as spelled in the file, trimmed, cut at a NUL
        unsigned line = 0;     // 1-based line number in the file

        // The value: trimmed, quotes kept, cut at a NUL; empty without '='.
        std::string_view Value() const {
            return std::string_view(key.data() + m_nValueGap, m_nValueLength);
        }
        // The line holds '='.
        bool HasValue() const { return m_nValueGap != 0; }

    private:
        friend class IniFile;
        std::uint32_t m_nValueGap = 0;  // from the key to the value; 0 without '='
        std::uint32_t m_nValueLength = 0;
        std::uint32_t m_nHash = 0;  // of the folded key
    };

    // The entries of one section: a run of the file's entries, in file order.
    class EntryRange {
    public:
        EntryRange() = default;
        EntryRange(const BlockList<Entry>* list, std::uint32_t first, std::uint32_t count)
            : m_pList(list), m_nFirst(first), m_nCount(count) {}
        BlockList<Entry>::const_iterator begin() const { return {m_pList, m_nFirst}; }
        BlockList<Entry>::const_iterator end() const {
            return {m_pList, m_nFirst + std::size_t{m_nCount}};
        }
        std::size_t size() const { return m_nCount; }
        bool empty() const { return m_nCount == 0; }
        const Entry& front() const { return (*m_pList)[m_nFirst]; }
        const Entry& back() const { return (*m_pList)[m_nFirst + std::size_t{m_nCount} - 1]; }
        const Entry& operator[](std::size_t i) const { return (*m_pList)[m_nFirst + i]; }

    private:
        friend class IniFile;
        const BlockList<Entry>* m_pList = nullptr;
        std::uint32_t m_nFirst = 0, m_nCount = 0;
    };

    class Section {
    public:
        std::string_view name;  // trimmed, cut at a NUL; empty for the unnamed section
        EntryRange entries;
        unsigned line = 0;      // line number of the header, 0 for the unnamed section
        bool isNamed = false;   // false only for the lines before the first header
    };

    enum class Encoding { ansi, utf8Bom, utf16le, utf16be };

    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses the bytes of a whole file. A file without a mark is text in `codePage`: in a
    // double-byte code page a lead byte takes the next byte with it, so trail bytes are
    // never syntax, blanks or letters to fold. A file with a mark is read as UTF-8.
    static IniFile FromBytes(std::string_view bytes, CodePage codePage = CodePage::Active());

    // The same for bytes the IniFile may keep: text without a mark is taken over, not copied.
    static IniFile FromOwnedBytes(std::string&& bytes, CodePage codePage = CodePage::Active());

    // Reads and parses the file at `path`. A file that is missing, unreadable, not a
    // regular file or (POSIX) larger than kMaxFileSize gives an empty IniFile whose
    // Exists() is false.
    static IniFile FromFile(const std::string& path);

    // The same; when the file was not read, `why` holds the cause in the system's words
    // ("No such file or directory", "not a regular file", "larger than 64 MiB"), else it
    // is cleared. Never waits: a FIFO or device is refused, not opened for reading.
    static IniFile FromFile(const std::string& path, std::string& why);

    // Reads standard input to its end as a stream (a pipe, a FIFO, a terminal, a file)
    // and parses it; the limit and `why` as for FromFile.
    static IniFile FromStandardInput(std::string& why);

    // The most bytes FromFile and FromStandardInput read (a full DDR configuration file
    // is about 110 KB). Windows: FromFile(path) reads any size, as the profile functions do.
    static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

    bool Exists() const { return m_bExists; }
    Encoding GetEncoding() const { return m_encoding; }

    // The code page the text is parsed in: the one it was read with, UTF-8 after a mark.
    CodePage GetCodePage() const { return m_codePage; }

    // Parses the text again as text in `codePage` from the next lookup on (a file with a
    // mark stays UTF-8); what was looked up before is dropped, so no earlier Section or
    // Entry may be used after it.
    void ReadAs(CodePage codePage);

    // The text every name and value is a part of: the file without its mark, UTF-16
    // converted to UTF-8.
    std::string_view Text() const;

    // Every section in file order, the unnamed one first.
    const BlockList<Section>& Sections() const;

    // The section a lookup of `section` searches (the first of that name), or null.
    const Section* FindSection(std::string_view section) const;

    // The entry a lookup of `key` in `section` reads (the first of that key, with or
    // without '='), or null.
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    // GetPrivateProfileStringA: copies the value, or the default when the section or key
    // is missing or the key has no '=', into `buffer`: at most size - 1 bytes and a NUL.
    // Returns the number of bytes copied (0 and nothing written when size is 0).
    std::uint32_t GetString(std::string_view section, std::string_view key, std::string_view def,
                            char* buffer, std::uint32_t size) const;

    // The same into a string of at most size - 1 bytes.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                          std::uint32_t size) const;

    // GetPrivateProfileIntA: the value as read with a 30-byte buffer; when that is empty,
    // `def`. Otherwise ParseProfileInt of it.
    std::uint32_t GetInt(std::string_view section, std::string_view key, int def) const;

    // The entry a lookup of `key` reads in a section FindSection returned.
    const Entry* FindEntry(const Section& section, std::string_view key) const;

    // GetString and GetInt in a section FindSection returned (null: a missing section),
    // for callers that read many keys of one section.
    std::uint32_t GetString(const Section* section, std::string_view key, std::string_view def,
                            char* buffer, std::uint32_t size) const;
    std::uint32_t GetInt(const Section* section, std::string_view key, int def) const;

    // Names looked up together, each trimmed and hashed once. The names of one list
    // differ from each other as lookups compare them (ASCII letters folded).
    class NameList {
    public:
        explicit NameList(std::span<const char* const> names);
        std::size_t size() const { return m_names.size(); }
        // The index of the name `name` (trimmed, as a file spells it) matches in byte
        // text, or -1.
        std::ptrdiff_t Find(std::string_view name) const;

    private:
        friend class IniFile;
        struct Name {
            const char* spelled;
            std::string_view trimmed;
            std::uint32_t hash;
        };
        std::vector<Name> m_names;
        std::vector<std::uint32_t> m_slots;  // index + 1, 0 for a free slot
        unsigned m_nBits = 0;
    };

    // Reads a table of values at once, a row for each section sections[s] that a lookup
    // finds: take(s, row) receives in row[k] the value of keys[k] as GetString answers it
    // with a buffer that holds it whole, or nullopt where a lookup does not find the key
    // or finds it without '=' (the default answers). Sections a lookup does not find get
    // no row. The views live as long as the IniFile. A file nothing has been looked up in
    // yet (in a single-byte code page or UTF-8) is read in one pass over its text, without
    // building its sections.
    using TableRow = std::span<const std::optional<std::string_view>>;
    using TableSink = std::function<void(std::size_t, TableRow)>;
    void ReadTable(const NameList& sections, const NameList& keys, const TableSink& take) const;

    // A name as lookups compare it: trimmed, its single-byte ASCII letters folded to lower
    // case (trail bytes of the file's double-byte code page are never folded).
    std::string FoldName(std::string_view name) const;

    // What FindSection(section) and then FindEntry of each of `keys` in it find, and where
    // the section's last line is. A byte-text file nothing has been looked up in yet is
    // read in one pass that keeps only these (its sections and entries would take many
    // times the file's size for a file of short lines).
    struct SectionLookup {
        bool found = false;
        bool isNamed = false;               // false: the unnamed section before any header
        std::string_view name;              // the header's name (a named section)
        std::optional<Entry> last;          // the section's last entry
        std::vector<std::optional<Entry>> entries;  // one for each key: what FindEntry finds
    };
    SectionLookup LookUpSection(std::string_view section,
                                std::span<const std::string_view> keys) const;

private:
    friend std::optional<std::string> ApplyProfileWrites(const IniFile&, std::string_view,
                                                         std::span<const struct ProfileKeyValue>,
                                                         std::string_view, std::string_view);
    struct Store;
    class Builder;
    // The file is parsed when it is first looked into, not when it is read.
    const Store& Parsed() const;
    void Parse() const;
    std::string_view ScannedText() const;
    void AddSection(std::string_view name, unsigned line) const;
    void AddEntry(std::string_view key, std::size_t valueGap, std::size_t valueLength,
                  unsigned line) const;

    std::unique_ptr<std::string> m_pText;
    std::unique_ptr<Store> m_pStore;
    Encoding m_encoding = Encoding::ansi;
    CodePage m_codePage = CodePage(CodePage::kUtf8);
    mutable bool m_bDoubleByte = false;
    mutable bool m_bParsed = false;
    bool m_bExists = false;
};

// Writes `key` = `value` into the file at `path` with ApplyProfileWrite. The new
// content replaces the old one whole with ReplaceFileContent (written beside it, flushed,
// renamed over it; a link is followed, owner and permissions are kept), so a failed write
// leaves the old file; it is never edited in place. Fails, saying why, when the file or
// its folder cannot be written or `path` names something that is not a regular file.
// POSIX builds only; Windows writes with WritePrivateProfileStringA.
FileReplaceResult WriteIniFile(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view value);

}  // namespace platform
