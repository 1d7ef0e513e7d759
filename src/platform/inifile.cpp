#include "platform/inifile.h"

#include <climits>
#include <cstring>
#include <unordered_map>

namespace platform {

// Folded section name to the first section of that name. Keys are found by a scan of
// their section: a section holds a few dozen entries, and a table per section would cost
// more to build than the lookups it saves.
struct IniFile::Index {
    std::unordered_map<std::string, std::size_t> sections;
};

namespace {

constexpr char kCrLf[] = "\r\n";

std::string_view TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsProfileBlank(s[b])) {
        ++b;
    }
    return s.substr(b);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsProfileBlank(s[e - 1])) {
        --e;
    }
    return s.substr(0, e);
}

// Text in the code page of a file. In a double-byte code page a lead byte always takes
// the next byte with it, whatever it is: a trail byte is never a line end, a blank, a
// NUL, '=', ']', a quote or a letter to fold. Single-byte code pages and UTF-8 step byte
// by byte (in UTF-8 no byte of a multibyte character is ASCII).
class CharText {
public:
    explicit CharText(CodePage cp)
        : m_cp(cp), m_bDoubleByte(cp.Id() != CodePage::kUtf8 && cp.IsLeadByte(0x81)) {}

    bool IsDoubleByte() const { return m_bDoubleByte; }

    std::size_t Next(std::string_view s, std::size_t pos) const {
        return m_bDoubleByte ? m_cp.Next(s, pos) : pos + 1;
    }

    // The first byte of a text is always the start of a character, so the left side
    // trims byte by byte.
    std::string_view TrimRight(std::string_view s) const {
        if (!m_bDoubleByte) {
            return platform::TrimRight(s);
        }
        std::size_t keep = 0;
        for (std::size_t pos = 0; pos < s.size();) {
            const std::size_t next = Next(s, pos);
            if (next != pos + 1 || !IsProfileBlank(s[pos])) {
                keep = next;
            }
            pos = next;
        }
        return s.substr(0, keep);
    }

    std::string_view Trim(std::string_view s) const { return TrimRight(TrimLeft(s)); }

    std::size_t Find(std::string_view s, char c) const {
        return m_bDoubleByte ? m_cp.Find(s, c) : s.find(c);
    }
    std::size_t FindLast(std::string_view s, char c) const {
        return m_bDoubleByte ? m_cp.FindLast(s, c) : s.rfind(c);
    }

    std::string_view CutAtNul(std::string_view s) const {
        const std::size_t nul = Find(s, '\0');
        return nul == std::string_view::npos ? s : s.substr(0, nul);
    }

    // Where the last character of `s` starts; `s` is not empty.
    std::size_t LastChar(std::string_view s) const {
        if (!m_bDoubleByte) {
            return s.size() - 1;
        }
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < s.size(); pos = Next(s, pos)) {
            last = pos;
        }
        return last;
    }

    std::string_view Unquote(std::string_view s) const {
        if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front() &&
            LastChar(s) == s.size() - 1) {
            return s.substr(1, s.size() - 2);
        }
        return s;
    }

    // The default loses its trailing spaces, but its first character stays.
    std::string_view PrepareDefault(std::string_view def) const {
        def = CutAtNul(def);
        while (def.size() > 1 && def.back() == ' ' && LastChar(def) == def.size() - 1) {
            def.remove_suffix(1);
        }
        return Unquote(def);
    }

    // A lead byte at the very end of a name has no character to make and is dropped, as
    // the conversion of the Windows side drops it.
    std::string Fold(std::string_view name) const {
        std::string folded(name);
        if (!m_bDoubleByte) {
            for (char& c : folded) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            return folded;
        }
        for (std::size_t pos = 0; pos < folded.size();) {
            const std::size_t next = Next(folded, pos);
            if (next == pos + 1 && folded[pos] >= 'A' && folded[pos] <= 'Z') {
                folded[pos] = static_cast<char>(folded[pos] - 'A' + 'a');
            } else if (m_bDoubleByte && next == folded.size() && next == pos + 1 &&
                       m_cp.IsLeadByte(static_cast<unsigned char>(folded[pos]))) {
                folded.pop_back();
            }
            pos = next;
        }
        return folded;
    }

private:
    CodePage m_cp;
    bool m_bDoubleByte;
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2 + 2);
    const auto put = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                for (std::size_t k = 1; k < len; ++k) {
                    cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Splits the bytes of a file into its encoding and its text.
IniFile::Encoding Decode(std::string_view bytes, std::string& text) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text.assign(bytes.substr(3));
        return IniFile::Encoding::utf8Bom;
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        text = Utf16ToUtf8(bytes.substr(2), false);
        return IniFile::Encoding::utf16le;
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        text = Utf16ToUtf8(bytes.substr(2), true);
        return IniFile::Encoding::utf16be;
    }
    text.assign(bytes);
    return IniFile::Encoding::ansi;
}

std::string Encode(IniFile::Encoding encoding, std::string_view text) {
    switch (encoding) {
        case IniFile::Encoding::utf8Bom:
            return "\xEF\xBB\xBF" + std::string(text);
        case IniFile::Encoding::utf16le:
            return Utf8ToUtf16(text, false);
        case IniFile::Encoding::utf16be:
            return Utf8ToUtf16(text, true);
        case IniFile::Encoding::ansi:
            break;
    }
    return std::string(text);
}

std::uint32_t CopyToBuffer(std::string_view s, char* buffer, std::uint32_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return INT_MAX;
}

// Equal when ASCII letters are folded (byte text only). Names of one section often
// differ only in their last characters, so those are compared first.
bool EqualsFoldedAscii(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size() || (!a.empty() && fold(a.back()) != fold(b.back()))) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

IniFile::IniFile()
    : m_pText(std::make_unique<std::string>()), m_pIndex(std::make_unique<Index>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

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
    file.Parse();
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
    file.Parse();
    return file;
}

void IniFile::Parse() {
    const std::string_view text = *m_pText;
    const CharText chars(m_codePage);
    m_sections.clear();
    m_sections.push_back(Section{});
    Index& index = *m_pIndex;
    index.sections.clear();
    index.sections.emplace(std::string(), 0);  // the unnamed section is always the first ""

    unsigned lineNumber = 1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Line breaks before the line: count them as an editor would (CRLF, LF, CR).
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) {
            if (text[pos] == '\n' || pos + 1 >= text.size() || text[pos + 1] != '\n') {
                ++lineNumber;
            }
            ++pos;
        }
        if (pos >= text.size()) {
            break;
        }
        std::size_t end = pos;
        if (chars.IsDoubleByte()) {
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
                end = chars.Next(text, end);
            }
        } else {
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
                ++end;
            }
        }
        const std::string_view raw = text.substr(pos, end - pos);
        const std::string_view line = chars.Trim(raw);
        if (!line.empty()) {
            const std::size_t lineBegin = static_cast<std::size_t>(line.data() - text.data());
            const std::size_t close =
                line.front() == '[' ? chars.FindLast(line, ']') : std::string_view::npos;
            if (close != std::string_view::npos) {
                Section section;
                // Sections of one file tend to hold as many entries as the one before.
                section.entries.reserve(m_sections.back().entries.size());
                section.name = chars.CutAtNul(chars.Trim(line.substr(1, close - 1)));
                section.isNamed = true;
                section.line = lineNumber;
                section.end = end;
                m_sections.push_back(std::move(section));
                index.sections.emplace(chars.Fold(m_sections.back().name), m_sections.size() - 1);
            } else {
                Entry entry;
                entry.line = lineNumber;
                entry.lineBegin = lineBegin;
                entry.lineEnd = end;
                const std::size_t eq = chars.Find(line, '=');
                if (eq == std::string_view::npos) {
                    entry.key = chars.CutAtNul(line);
                    entry.valueBegin = entry.valueEnd = end;
                } else {
                    entry.key = chars.CutAtNul(chars.TrimRight(line.substr(0, eq)));
                    const std::string_view value = TrimLeft(line.substr(eq + 1));
                    entry.value = chars.CutAtNul(value);
                    entry.hasValue = true;
                    entry.valueBegin = static_cast<std::size_t>(value.data() - text.data());
                    entry.valueEnd = entry.valueBegin + value.size();
                }
                Section& section = m_sections.back();
                section.end = end;
                section.entries.push_back(entry);
            }
        }
        pos = end;
    }
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    const auto it = m_pIndex->sections.find(FoldName(section));
    return it == m_pIndex->sections.end() ? nullptr : &m_sections[it->second];
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    return found == nullptr ? nullptr : FindEntry(*found, key);
}

const IniFile::Entry* IniFile::FindEntry(const Section& section, std::string_view key) const {
    const CharText chars(m_codePage);
    if (!chars.IsDoubleByte()) {
        // Byte text: compare folding both sides as they go, without a folded copy.
        const std::string_view wanted = chars.Trim(key);
        for (const Entry& entry : section.entries) {
            if (EqualsFoldedAscii(entry.key, wanted)) {
                return &entry;
            }
        }
        return nullptr;
    }
    const std::string wanted = FoldName(key);
    for (const Entry& entry : section.entries) {
        if (entry.key.size() == wanted.size() && chars.Fold(entry.key) == wanted) {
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
    if (entry == nullptr || !entry->hasValue) {
        return CopyToBuffer(CharText(m_codePage).PrepareDefault(def), buffer, size);
    }
    return CopyToBuffer(CharText(m_codePage).Unquote(entry->value), buffer, size);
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
    char buffer[30];
    const std::uint32_t length = GetString(section, key, "", buffer, sizeof buffer);
    if (length == 0) {
        return static_cast<std::uint32_t>(def);
    }
    return ParseProfileInt(std::string_view(buffer, length));
}

std::uint32_t ParseProfileInt(std::string_view text) {
    return ReadProfileInt(text).value;
}

ProfileIntReading ReadProfileInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsProfileBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == '0') {
        switch (text[pos + 1]) {
            case 'x':
                base = 16;
                break;
            case 'o':
                base = 8;
                break;
            case 'b':
                base = 2;
                break;
            default:
                break;
        }
        if (base != 10) {
            pos += 2;
        }
    }
    ProfileIntReading reading;
    std::uint32_t value = 0;
    // The value the digits stand for, held until it is past any 32-bit limit.
    std::uint64_t magnitude = 0;
    constexpr std::uint64_t kPastLimit = std::uint64_t{1} << 33;
    for (; pos < text.size(); ++pos, ++reading.digits) {
        const int digit = DigitValue(text[pos]);
        if (digit >= base) {
            break;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (magnitude < kPastLimit) {
            magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        }
    }
    reading.value = negative ? 0u - value : value;
    reading.end = pos;
    reading.wrapped =
        magnitude > (negative ? std::uint64_t{0x80000000} : std::uint64_t{0xFFFFFFFF});
    return reading;
}

std::optional<std::string> ApplyProfileWrite(std::optional<std::string_view> bytes,
                                             std::string_view section, std::string_view key,
                                             std::string_view value) {
    // A name is found trimmed, but a name that is created keeps its trailing blanks, as
    // the Windows side writes it; they are trimmed again whenever it is read.
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view keyName = TrimLeft(key);
    const std::string_view newValue = TrimLeft(value);
    if (!bytes) {
        std::string created;
        if (!sectionName.empty()) {
            created = "[" + std::string(sectionName) + "]" + kCrLf;
        }
        created += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        return created;
    }

    const IniFile file = IniFile::FromBytes(*bytes);
    const std::string_view text = file.Text();
    std::string edited;
    const IniFile::Section* found = file.FindSection(sectionName);
    const IniFile::Entry* entry = file.FindEntry(sectionName, keyName);
    if (entry != nullptr && entry->hasValue) {
        if (text.substr(entry->valueBegin, entry->lineEnd - entry->valueBegin) == newValue) {
            return std::nullopt;
        }
        edited.assign(text.substr(0, entry->valueBegin));
        edited += newValue;
        edited += text.substr(entry->lineEnd);
    } else if (entry != nullptr) {
        edited.assign(text.substr(0, entry->lineBegin));
        edited += std::string(entry->key) + "=" + std::string(newValue);
        edited += text.substr(entry->lineEnd);
    } else if (found != nullptr && (found->isNamed || !found->entries.empty())) {
        edited.assign(text.substr(0, found->end));
        edited += kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue);
        edited += text.substr(found->end);
    } else if (found != nullptr) {
        // The section "" is the unnamed one before the first header, even while it has no
        // entries: a "[]" header further down would never be read.
        edited = std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        edited += text;
    } else {
        edited.assign(text);
        if (!edited.empty() && edited.back() != '\n' && edited.back() != '\r') {
            edited += kCrLf;
        }
        edited += "[" + std::string(sectionName) + "]" + kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
    }
    return Encode(file.GetEncoding(), edited);
}

}  // namespace platform
