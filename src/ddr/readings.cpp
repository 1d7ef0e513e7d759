#include "ddr/readings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "ddr/ddrinfo.h"
#include "ini/inifile.h"
#include "text/gbk.h"
#include "text/hex.h"

namespace {

using platform::CodePage;
using platform::IniFile;

// The code page of the byte-by-byte reading.
constexpr CodePage kByteReading(1252);

bool IsDoubleByte(CodePage cp) {
    return cp.Id() != CodePage::kUtf8 && cp.IsLeadByte(0x81);
}

// A lead byte that takes an ASCII byte with it (or stands at the very end of the text):
// the bytes it pairs with are syntax in the byte-by-byte reading.
struct PairPoint {
    std::size_t offset;  // of the lead byte
    unsigned line;       // the line the lead byte is on
    int trail;           // the byte it takes, -1 at the end of the text
};

// The pair points of `text` in double-byte code page `cp`, in text order. Lines are
// counted as an editor counts them (CRLF, LF, a lone CR), taken or not.
std::vector<PairPoint> PairPoints(std::string_view text, CodePage cp) {
    std::vector<PairPoint> points;
    unsigned line = 1;
    const auto countBreak = [&](std::size_t at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) {
            ++line;
        }
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (!cp.IsLeadByte(b)) {
            countBreak(pos);
            ++pos;
            continue;
        }
        if (pos + 1 >= text.size()) {
            points.push_back({pos, line, -1});
            break;
        }
        const auto trail = static_cast<unsigned char>(text[pos + 1]);
        if (trail < 0x80) {
            points.push_back({pos, line, trail});
        }
        countBreak(pos + 1);
        pos += 2;
    }
    return points;
}

Utf8Text ByteHex(unsigned char b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[] = {'0', 'x', kDigits[b >> 4], kDigits[b & 15], '\0'};
    return Utf8Text::Ascii(text);
}

// What the lead byte of `point` does in code page `cp`.
Utf8Text DescribePoint(std::string_view text, const PairPoint& point, CodePage cp) {
    const Utf8Text lead = ByteHex(static_cast<unsigned char>(text[point.offset]));
    const Utf8Text where = "line " + Utf8Text::Number(point.line);
    const Utf8Text page = "code page " + Utf8Text::Number(cp.Id());
    if (point.trail < 0) {
        return "the byte " + lead + " at the end of " + where + ", the last of the file, is a lead byte of " +
               page + " with nothing to take";
    }
    Utf8Text taken;
    switch (point.trail) {
        case '\n':
        case '\r':
            return "the byte " + lead + " at the end of " + where + " takes the line break after it with it in " +
                   page + ", so the next line joins it";
        case '=':
            taken = "the '=' after it";
            break;
        case ']':
            taken = "the ']' after it";
            break;
        case '"':
        case '\'':
            taken = "the quote after it";
            break;
        case '\0':
            taken = "the NUL after it";
            break;
        default:
            taken = point.trail == ' ' || point.trail == '\t' || point.trail == 0x1A ||
                            (point.trail >= 0x09 && point.trail <= 0x0D)
                        ? Utf8Text("the blank after it")
                        : "the '" + Utf8Text::Ascii(std::string(1, static_cast<char>(point.trail))) +
                              "' after it";
    }
    return "the byte " + lead + " in " + where + " takes " + taken + " with it in " + page;
}

// One reading of the text: its file and the set-ups it gives. Made from the text, or
// from a file the caller has already parsed in that reading (and its table, when the
// caller has loaded it), which is then not parsed or loaded again.
class Reading {
public:
    CodePage cp;

    Reading(std::string_view text, CodePage codePage)
        : cp(codePage), m_own(IniFile::FromBytes(text, codePage)), m_file(&*m_own),
          m_ownTable(LoadDdrInfo(*m_file, m_ownPresent)), m_table(&*m_ownTable),
          m_present(&m_ownPresent) {}
    Reading(const IniFile& file, const LoadedTable* loaded) : cp(file.GetCodePage()), m_file(&file) {
        if (loaded != nullptr) {
            m_table = &loaded->table;
            m_present = &loaded->present;
        } else {
            m_ownTable.emplace(LoadDdrInfo(file, m_ownPresent));
            m_table = &*m_ownTable;
            m_present = &m_ownPresent;
        }
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    const IniFile& File() const { return *m_file; }
    const DdrTable& Table() const { return *m_table; }
    const DdrSectionSet& Present() const { return *m_present; }

private:
    std::optional<IniFile> m_own;
    const IniFile* m_file;
    DdrSectionSet m_ownPresent;
    std::optional<DdrTable> m_ownTable;
    const DdrTable* m_table = nullptr;
    const DdrSectionSet* m_present = nullptr;
};

// Register k of record `index` as `reading` gives it: its value, or how it is 0.
Utf8Text RegisterText(const Reading& reading, int index, std::size_t k) {
    const IniFile::Entry* entry =
        reading.File().FindEntry(g_pszDdrSections[static_cast<std::size_t>(index)], g_pszDdrRegKeys[k]);
    if (entry == nullptr) {
        return "absent (0)";
    }
    if (!entry->HasValue()) {
        return "without a value (0)";
    }
    return Hex32(reading.Table()[static_cast<std::size_t>(index)].dwReg[k]);
}

// How `a` and `b` give record `index`, or empty when they give it alike; `nameOnly` is
// set when only the name differs.
Utf8Text DescribeDifference(const Reading& a, const Reading& b, int index,
                            const std::function<Utf8Text(std::string_view)>& toUtf8,
                            bool& nameOnly) {
    const auto i = static_cast<std::size_t>(index);
    const Utf8Text labelA = ReadingLabel(a.cp), labelB = ReadingLabel(b.cp);
    nameOnly = false;
    if (a.Present()[i] != b.Present()[i]) {
        return a.Present()[i] ? "the set-up is there " + labelA + ", absent " + labelB
                            : "the set-up is absent " + labelA + ", there " + labelB;
    }
    if (!a.Present()[i]) {
        return {};
    }
    Utf8Text what;
    int differing = 0;
    for (std::size_t k = 0; k < DDR_REG_COUNT; ++k) {
        if (a.Table()[i].dwReg[k] == b.Table()[i].dwReg[k]) {
            continue;
        }
        if (++differing <= 3) {
            what += (what.empty() ? Utf8Text() : Utf8Text("; ")) + RegisterKeyName(static_cast<int>(k)) + " is " +
                    RegisterText(a, index, k) + " " + labelA + ", " + RegisterText(b, index, k) + " " +
                    labelB;
        }
    }
    if (differing > 3) {
        what += "; and " + Utf8Text::Number(differing - 3) + " more registers";
    }
    if (differing == 0 && std::strcmp(a.Table()[i].szName, b.Table()[i].szName) != 0) {
        nameOnly = true;
        what = "its name is '" + toUtf8(a.Table()[i].szName) + "' " + labelA + ", '" +
               toUtf8(b.Table()[i].szName) + "' " + labelB;
    }
    return what;
}

// The lines a section of record `index` spans in `reading` (from the line before its
// header, which may take the header with it, to its last entry), or false without one.
bool SectionLines(const Reading& reading, int index, unsigned& first, unsigned& last) {
    const IniFile::Section* section =
        reading.File().FindSection(g_pszDdrSections[static_cast<std::size_t>(index)]);
    if (section == nullptr) {
        return false;
    }
    first = section->line > 1 ? section->line - 1 : 1;
    last = section->entries.empty() ? section->line : section->entries.back().line;
    return true;
}

}  // namespace

Utf8Text ReadingLabel(CodePage codePage) {
    if (!IsDoubleByte(codePage)) {
        return "read byte by byte";
    }
    return "on a Windows in code page " + Utf8Text::Number(codePage.Id());
}

Utf8Text ReadingName(CodePage codePage) {
    if (!IsDoubleByte(codePage)) {
        return "byte by byte";
    }
    return "in code page " + Utf8Text::Number(codePage.Id());
}

namespace {

std::vector<ReadingDifference> CompareReadingsOf(
    std::string_view text, CodePage primary, const IniFile* parsed, const LoadedTable* loaded,
    const std::function<Utf8Text(std::string_view)>& toUtf8) {
    std::vector<CodePage> others;
    for (const CodePage cp : {kByteReading, CodePage(CodePage::kGbk)}) {
        if (IsDoubleByte(cp) != IsDoubleByte(primary) || (IsDoubleByte(cp) && cp.Id() != primary.Id())) {
            others.push_back(cp);
        }
    }
    std::vector<PairPoint> points;
    CodePage pointsCp = IsDoubleByte(primary) ? primary : CodePage(CodePage::kGbk);
    points = PairPoints(text, pointsCp);
    if (IsDoubleByte(primary) && primary.Id() != CodePage::kGbk && points.empty()) {
        pointsCp = CodePage(CodePage::kGbk);
        points = PairPoints(text, pointsCp);
    }
    std::vector<ReadingDifference> differences;
    if (points.empty()) {
        return differences;
    }
    std::optional<Reading> given, made;
    if (parsed != nullptr) {
        given.emplace(*parsed, loaded);
    } else {
        made.emplace(text, primary);
    }
    const Reading& first = given ? *given : *made;
    std::optional<Reading> rest[2];
    for (std::size_t i = 0; i < others.size(); ++i) {
        rest[i].emplace(text, others[i]);
    }
    for (int index = 0; index < MAX_DDR_CONFIG; ++index) {
        for (std::size_t r = 0; r < others.size(); ++r) {
            const Reading& other = *rest[r];
            bool nameOnly = false;
            // The byte-by-byte reading is named first, whichever this run takes.
            const bool bytesFirst = IsDoubleByte(first.cp) && !IsDoubleByte(other.cp);
            Utf8Text what = bytesFirst ? DescribeDifference(other, first, index, toUtf8, nameOnly)
                                       : DescribeDifference(first, other, index, toUtf8, nameOnly);
            if (what.empty()) {
                continue;
            }
            ReadingDifference difference;
            difference.index = index;
            difference.nameOnly = nameOnly;
            difference.what = std::move(what);
            // The point that changes the reading: the first in the lines the set-up spans
            // in either reading, else the last before them.
            unsigned lo = ~0u, hi = 0;
            for (const Reading* reading : {&first, &other}) {
                unsigned a = 0, b = 0;
                if (SectionLines(*reading, index, a, b)) {
                    lo = std::min(lo, a);
                    hi = std::max(hi, b);
                }
            }
            const PairPoint* found = nullptr;
            for (const PairPoint& point : points) {
                if (point.line > hi) {
                    break;
                }
                if (point.line >= lo) {
                    found = &point;
                    break;
                }
                found = &point;
            }
            if (found == nullptr) {
                found = &points.front();
            }
            difference.line = found->line;
            difference.cause = DescribePoint(text, *found, pointsCp);
            differences.push_back(std::move(difference));
            break;
        }
    }
    return differences;
}

}  // namespace

std::vector<ReadingDifference> CompareReadings(
    std::string_view text, CodePage primary,
    const std::function<Utf8Text(std::string_view)>& toUtf8) {
    return CompareReadingsOf(text, primary, nullptr, nullptr, toUtf8);
}

std::vector<ReadingDifference> CompareReadings(
    const IniFile& file, const LoadedTable* loaded,
    const std::function<Utf8Text(std::string_view)>& toUtf8) {
    return CompareReadingsOf(file.Text(), file.GetCodePage(), &file, loaded, toUtf8);
}

bool NameLooksLikeGbk(std::string_view name) {
    if (IsAscii(name) || !IsValidUtf8(name)) {
        return false;
    }
    // Runs of letters beyond ASCII: a single one between ASCII letters is a European
    // word's (ü, č); Chinese names are runs of characters.
    std::size_t run = 0;
    for (std::size_t pos = 0; pos <= name.size();) {
        if (pos == name.size() || static_cast<unsigned char>(name[pos]) < 0x80) {
            if (run == 1) {
                return false;
            }
            run = 0;
            ++pos;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(name, pos);
        const std::uint32_t cp = CodePointAt(name, pos, len);
        if (cp < 0x100 || cp > 0x2AF) {
            return false;
        }
        ++run;
        pos += len;
    }
    const std::string gbk = GbkToUtf8(name);
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t len = Utf8SequenceLength(gbk, pos);
        const std::uint32_t cp = CodePointAt(gbk, pos, len);
        if (cp >= 0x80 && !(cp >= 0x4E00 && cp <= 0x9FFF) && !(cp >= 0x3000 && cp <= 0x303F) &&
            !(cp >= 0xFF00 && cp <= 0xFFEF)) {
            return false;
        }
        pos += len;
    }
    return true;
}

bool NamesLookLikeGbk(const IniFile& file) {
    const std::string key = file.FoldName(DDR_NAME_KEY);
    bool any = false;
    for (const IniFile::Section& section : file.Sections()) {
        for (const IniFile::Entry& entry : section.entries) {
            if (IsAscii(entry.Value()) || file.FoldName(entry.key) != key) {
                continue;
            }
            if (!NameLooksLikeGbk(entry.Value())) {
                return false;
            }
            any = true;
        }
    }
    return any;
}
