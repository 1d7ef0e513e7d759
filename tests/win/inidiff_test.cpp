// IniFile against the real Windows profile functions: every fixture is read (and
// written) through both, and any difference in returned bytes or values fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ini/inifile.h"
#include "ini/inifile_write.h"
#include "platform/codepage.h"
#include "testfiles.h"

using platform::ApplyProfileWrite;
using platform::IniFile;

namespace {

// Printable form of bytes for failure messages.
std::string Show(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    if (out.size() > 120) {
        out = out.substr(0, 100) + "...(" + std::to_string(s.size()) + " bytes)";
    }
    return out + "\"";
}

// A UTF-16 file with its mark from ASCII text.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char ch : ascii) {
        out += bigEndian ? '\0' : ch;
        out += bigEndian ? ch : '\0';
    }
    return out;
}

struct Fixture {
    const char* name;
    std::string bytes;
    std::vector<std::string> sections;  // extra sections to look up
    std::vector<std::string> keys;      // extra keys to look up in every section
};

const std::string kLong(5000, 'v');
const std::string kLongName(300, 'n');

std::vector<Fixture> Fixtures() {
    using namespace std::string_literals;
    return {
        {"names",
         "[Sec]\r\nKey=v\r\nMiXed=2\r\n[other]\r\nk=3\r\n",
         {"SEC", "sec", "OTHER"},
         {"KEY", "mixed", "MIXED"}},
        {"blanks",
         "\t [ \x0Bs p \x0C] \x1A\r\n \tk e y \x1A= \x0B val ue \t\x1A\r\n\x1Ak2\x0B=\x0C\r\n"
         " k3 =\x1A x\r\n",
         {"s p", " s p ", "\ts p\x0B", "s  p", "\x1As p\x1A", "\x0Cs p\x0D", "\ns p\n"},
         {"k e y", " k e y\t", "\x1Ak2\x1A", "\x0Bk3\x0C", "\rk3\n", "k  e y"}},
        {"quotes",
         "[q]\r\nd=\"v\"\r\ns='v'\r\ndd=\"\"\r\nss=''\r\none=\"\r\nonesq='\r\nmix=\"v'\r\n"
         "mix2='v\"\r\nnest=\"'v'\"\r\nnest2='\"v\"'\r\ndbl=\"\"v\"\"\r\ninner=a\"b\"c\r\n"
         "lead=\"abc\r\ntrail=abc\"\r\npad=  \" v \"  \r\nthree=\"ab\"\r\nlq=\"" +
             kLong + "\"\r\n",
         {},
         {}},
        {"comments",
         ";c=1\r\n#h=2\r\n[s]\r\n; note\r\n;k=v\r\n#k=w\r\nk=12 ; note\r\nh=1 # x\r\n",
         {},
         {}},
        {"no equals",
         "[s]\r\nbare\r\nbare=later\r\n=start\r\n= x\r\nk==v\r\n  =  \r\nz=\r\n",
         {},
         {"", " "}},
        {"duplicates",
         "[s]\r\nk=1\r\nk=2\r\nK=3\r\n[t]\r\na=1\r\n[S]\r\nk=9\r\nz=1\r\n[ s ]\r\ny=2\r\n",
         {},
         {"y", "z", "a"}},
        {"brackets",
         "[s\r\nk=v\r\n[t] trailing\r\nk=t\r\n[a]b]\r\nk=ab\r\n[]\r\nk=empty\r\n[[x]]\r\nk=x\r\n"
         " x]\r\n[ ]y\r\nk=blank\r\n[u]]]\r\nk=u\r\n[v] ] z\r\nk=v\r\n",
         {"a]b", "[x]", "a", "u]]", "v] ", "v]"},
         {"[s", "x]"}},
        {"line ends",
         "[s]\rk1=a\r[t]\nk2=b\n[u]\r\nk3=c\r\n\n\r\r\n[v]\n\rk4=d\n\r\n\rk5=e",
         {},
         {"k1", "k2", "k3", "k4", "k5"}},
        {"blank lines", "\r\n\r\n  \r\n[s]\r\n\r\n\t\r\nk=v\r\n\r\n\x1A\r\nw=1\r\n\r\n", {}, {}},
        {"utf-8 mark", "\xEF\xBB\xBFtop=1\r\n[s]\r\nk=v\r\n", {}, {}},
        {"utf-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF[s]\r\nk=v\r\n", {"\xEF\xBB\xBF[s]"}, {}},
        {"utf-16le mark",
         Utf16("top=0\r\n[s]\r\nk = \"v w\"\r\nn=0x10\r\n[t]\nz\n", false),
         {},
         {}},
        {"utf-16be mark", Utf16("[s]\r\nk=v\r\n[S]\r\nk=2\r\n", true), {}, {}},
        {"gbk",
         "[\xC9\xE8\xD6\xC3]\r\n\xC3\xFB=\xC4\xDA\xB4\xE6\r\nname=\xB5\xDA\xD2\xBB\xCC\xD7 \r\n"
         "v=\x81\x5D\x81\x5B\x81\x41\r\nq=\"\xC4\xDA\"\r\n[DDR_CONFIG_0001]\r\n"
         "DDR_NAME=\xB5\xDA\xD2\xBB\xCC\xD7 DDR3 1600\r\n",
         {},
         {}},
        // Trail bytes that look like letters or ']' (GBK B0 41, B0 5D): syntax and case
        // folding only in single-byte code pages.
        {"gbk trail bytes",
         "[\xB0\x41]\r\n\xB0\x41=1\r\nA=2\r\n[\xB0\x5D\r\nz=3\r\n[x\xB0]\r\nk=4\r\n"
         "[\xB0\x5Dy]\r\nw=5\r\n",
         {"\xB0\x61", "\xB0", "x\xB0", "\xB0]y"},
         {"\xB0\x61", "\xB0\x41", "[\xB0]"}},
        // A comment after a header whose last character has the trail byte ']' (GBK 81 5D):
        // in code page 936 the header's ']' is the one before the comment.
        {"gbk trail byte in a header comment",
         "[DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81\x5D\r\nDDR_NAME=\xB5\xDA\xD2\xBB\r\n"
         "DDR_MODE=0x20\r\n[s] x\x81]\r\nk=1\r\n",
         {"DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81", "s] x\x81"},
         {"DDR_NAME", "DDR_MODE"}},
        // A lone lead byte before an LF line end (a UTF-8 name in a GBK file): in code
        // page 936 it takes the line break, so the next line belongs to the value.
        {"gbk lone lead byte before LF",
         "[DDR_CONFIG_0001]\nDDR_NAME=\xB5\xDA\xC3\nDDR_MODE=0x20\nDDR_MRS=7\n"
         "[t]\nk=\xE9\r\nw=2\n\xC4\n=3\n",
         {},
         {"DDR_NAME", "DDR_MODE", "DDR_MRS", "w", "\xC4\n"}},
        {"unnamed section", "top=1\r\nx\r\n;c\r\n[s]\r\nk=v\r\n", {"", " "}, {}},
        {"nul bytes",
         "[s]\r\nk=ab\0cd\r\nn\0x=1\r\n\0=2\r\n[t\0u]\r\nk=t\r\n[w]\r\nk=\0\r\n"s,
         {"t", "t\x01"},
         {"n"}},
        {"long",
         "[" + kLongName + "]\r\n" + kLongName + "=" + kLong + "\r\nk=" + kLong + "\r\nshort=1\r\n",
         {},
         {}},
        {"empty file", "", {"", "s"}, {"k"}},
        {"only blanks", " \r\n\t\r\n", {"", "s"}, {"k"}},
        {"integers",
         "[i]\r\na=258\r\nb=+7\r\nc=-1\r\nd=0x1F\r\ne=0X1F\r\nf=0xdeadBEEF\r\ng=0o17\r\nh=0O17\r\n"
         "i=0b101\r\nj=0B1\r\nk=010\r\nl=007\r\nm=12abc\r\nn=7 ; note\r\no=4294967295\r\n"
         "p=4294967296\r\nq=4294967297\r\nr=-4294967295\r\ns=99999999999999999999\r\n"
         "t=0x123456789\r\nu=\"12\"\r\nv='0x10'\r\nw=\r\nx\r\ny=- 3\r\nz=+-1\r\n"
         "aa=-0x10\r\nab=0x\r\nac=0b2\r\nad=0o8\r\nae=abc\r\naf=1e3\r\nag=-\r\nah=+\r\n"
         "ai=0x-1\r\naj=1 2\r\nak=00000000000000000000000000000123\r\n"
         "al=0000000000000000000000000001\r\nam=00000000000000000000000000012\r\n"
         "an=\" 5\"\r\nao=0xFFFFFFFF\r\nap=0x100000000\r\naq=-2147483648\r\nar=2147483648\r\n"
         "as=0b11111111111111111111111111111111\r\nat=\"-\"\r\nau=0xg\r\nav=\xC4\xDA\r\n",
         {},
         {}},
    };
}

// Which blanks trim and fold may see: every probe is also asked padded and re-cased.
std::vector<std::string> Variants(std::string_view name) {
    std::string upper(name), lower(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string s(name);
    return {s, upper, lower, " \t" + s + "\x1A "};
}

// The known fault of the Windows side: Wine cuts one more character off a quoted value
// (or quoted default) whose unquoted length is exactly size - 1 characters (in a
// double-byte code page, characters, not bytes). IniFile copies the whole unquoted value,
// as the buffer rule says. When the fault applies, this gives what Wine answers instead:
// the value without its last character.
std::optional<std::string> WineQuotedAnswer(const IniFile& file, const std::string& section,
                                            const std::string& key, std::string_view def,
                                            std::uint32_t size) {
    const IniFile::Entry* entry = file.FindEntry(section, key);
    std::string_view raw;
    if (entry != nullptr && entry->HasValue()) {
        raw = entry->Value();
    } else {
        raw = def;
        while (raw.size() > 1 && raw.back() == ' ') raw.remove_suffix(1);
    }
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') ||
        raw.back() != raw.front()) {
        return std::nullopt;
    }
    const std::string_view unquoted = raw.substr(1, raw.size() - 2);
    const platform::CodePage cp(GetACP());
    std::size_t chars = 0, last = 0;
    for (std::size_t pos = 0; pos < unquoted.size(); pos = cp.Next(unquoted, pos)) {
        ++chars;
        last = pos;
    }
    if (chars == 0 || chars + 1 != size) {
        return std::nullopt;
    }
    return std::string(unquoted.substr(0, last));
}

class Differ {
public:
    // Looks up, in the file `path` through the Windows functions and in `ours`, every
    // section and key of `ours` as spelled, re-cased and padded (only as spelled when not
    // `thorough`), the extra names, and names that are missing; any difference fails.
    void CompareLookups(const std::string& what, const std::string& path, const IniFile& ours,
                        const std::vector<std::string>& extraSections,
                        const std::vector<std::string>& extraKeys, bool thorough = true) {
        std::set<std::string> sections(extraSections.begin(), extraSections.end());
        std::set<std::string> keys(extraKeys.begin(), extraKeys.end());
        sections.insert("nosuch");
        keys.insert("nosuch");
        for (const IniFile::Section& s : ours.Sections()) {
            for (const std::string& v : Variants(s.name)) {
                sections.insert(v);
                if (!thorough)
                    break;
            }
            for (const IniFile::Entry& e : s.entries) {
                for (const std::string& v : Variants(e.key)) {
                    keys.insert(v);
                    if (!thorough)
                        break;
                }
            }
        }
        for (const std::string& section : sections) {
            for (const std::string& key : keys) {
                CompareOne(what, path, ours, section, key);
            }
        }
        if (!thorough) {
            return;
        }
        // Defaults, for a key that is missing and one that is there.
        const char* defaults[] = {"",      "dflt", "d  ",     "   ", " ",
                                  "\"q\"", "'q'",  "\"q",     " a ", "\"a \"",
                                  "'x\"",  "\"\"", "\"  \" ", "a\t", "a\x1A"};
        for (const char* def : defaults) {
            CompareString(what, path, ours, "nosuch", "nosuch", def, 1024);
            CompareString(what, path, ours, "nosuch", "nosuch", def, 3);
            if (!ours.Sections().empty() && !ours.Sections().back().entries.empty()) {
                const IniFile::Section& last = ours.Sections().back();
                CompareString(what, path, ours, std::string(last.name),
                              std::string(last.entries.front().key), def, 1024);
            }
        }
    }

    void CompareOne(const std::string& what, const std::string& path, const IniFile& ours,
                    const std::string& section, const std::string& key) {
        const IniFile::Entry* entry = ours.FindEntry(section, key);
        if (entry == nullptr || !entry->HasValue()) {
            // A miss answers the default; one buffer size and one integer default tell
            // whether the Windows side missed too.
            CompareString(what, path, ours, section, key, "dflt", 1024);
            CompareInt(what, path, ours, section, key, 5);
            return;
        }
        std::vector<char> big(65536);
        const DWORD full = GetPrivateProfileStringA(section.c_str(), key.c_str(), "dflt",
                                                    big.data(), 65536, path.c_str());
        std::set<std::uint32_t> sizes = {0, 1, 2, 3, 4, 1024, 65536};
        for (const DWORD n : {full, full + 1, full + 2, full + 3}) {
            if (n > 0)
                sizes.insert(n);
        }
        if (full > 0)
            sizes.insert(full - 1);
        for (const std::uint32_t size : sizes) {
            CompareString(what, path, ours, section, key, "dflt", size);
        }
        for (const int def : {0, 5, -3}) {
            CompareInt(what, path, ours, section, key, def);
        }
    }

    void CompareInt(const std::string& what, const std::string& path, const IniFile& ours,
                    const std::string& section, const std::string& key, int def) {
        const UINT theirs = GetPrivateProfileIntA(section.c_str(), key.c_str(), def, path.c_str());
        const std::uint32_t mine = ours.GetInt(section, key, def);
        if (theirs != mine && !IsIntCutByOne(ours, section, key, def, theirs)) {
            Fail(what, "GetInt " + Show(section) + " " + Show(key) + " default " +
                           std::to_string(def) + ": Windows " + std::to_string(theirs) +
                           ", IniFile " + std::to_string(mine));
        }
    }

    void CompareString(const std::string& what, const std::string& path, const IniFile& ours,
                       const std::string& section, const std::string& key, const char* def,
                       std::uint32_t size) {
        ++m_nLookups;
        std::vector<char> a(size + 8, 'X'), b(size + 8, 'X');
        const DWORD theirs = GetPrivateProfileStringA(section.c_str(), key.c_str(), def, a.data(),
                                                      size, path.c_str());
        const std::uint32_t mine = ours.GetString(section, key, def, b.data(), size);
        const std::string ts(a.data(), std::min<std::size_t>(theirs, size));
        const std::string ms(b.data(), std::min<std::size_t>(mine, size));
        const bool terminated =
            size == 0 || (theirs < size && mine < size && a[theirs] == '\0' && b[mine] == '\0');
        const bool past = std::equal(a.begin() + size, a.end(), b.begin() + size);
        if (theirs == mine && ts == ms && terminated && past) {
            return;
        }
        if (const auto wine = WineQuotedAnswer(ours, section, key, def, size)) {
            // What Wine keeps of the value may itself end inside a double-byte character
            // of the buffer; then the second fault below shows instead.
            if (wine->size() < size ? (ts == *wine && theirs == wine->size())
                                    : (theirs == size - 1 && a[theirs] == '\0')) {
                return;
            }
        }
        if (const auto shown = WithInvalidPairsReplaced(ours.GetString(section, key, def, 65536));
            shown && shown->compare(0, ts.size(), ts) == 0 && theirs < size && a[theirs] == '\0') {
            return;
        }
        if (IsCutInsideDoubleByte(ours, section, key, def, size) && theirs == mine &&
            theirs < size && a[theirs] == '\0') {
            return;
        }
        Fail(what, "GetString " + Show(section) + " " + Show(key) + " default " + Show(def) +
                       " size " + std::to_string(size) + ": Windows " + std::to_string(theirs) +
                       " " + Show(ts) + ", IniFile " + std::to_string(mine) + " " + Show(ms) +
                       (terminated ? "" : " (NUL differs)") + (past ? "" : " (wrote past)"));
    }

    // The second fault of the Windows side, in double-byte code pages only: when the
    // buffer ends inside a double-byte character, Wine's conversion back to the code page
    // fails and it returns size - 1 with a NUL at the end but leaves the bytes before it
    // unwritten. IniFile copies size - 1 bytes of the value, as in any other code page;
    // only the count and the final NUL can be compared.
    bool IsCutInsideDoubleByte(const IniFile& ours, const std::string& section,
                               const std::string& key, const char* def, std::uint32_t size) {
        const platform::CodePage cp(GetACP());
        const std::string whole = ours.GetString(section, key, def, 65536);
        if (size == 0 || whole.size() < size) {
            return false;
        }
        std::size_t pos = 0;
        while (pos < size - 1) pos = cp.Next(whole, pos);
        return pos != size - 1;
    }

    // The Windows side returns text it has converted to UTF-16 and back: in a double-byte
    // code page a lead byte with a byte that is no trail byte (below 40, 7F, FF: a line
    // break, say) comes back as one '?'. IniFile keeps both bytes, so a value that holds
    // such a pair is compared as `whole` with each pair replaced; nullopt when it has none.
    static std::optional<std::string> WithInvalidPairsReplaced(const std::string& whole) {
        const platform::CodePage cp(GetACP());
        std::string out;
        bool replaced = false;
        for (std::size_t pos = 0; pos < whole.size();) {
            const std::size_t next = cp.Next(whole, pos);
            const auto trail = static_cast<unsigned char>(whole[next - 1]);
            if (next == pos + 2 && (trail < 0x40 || trail == 0x7F || trail == 0xFF)) {
                out += '?';
                replaced = true;
            } else {
                out.append(whole, pos, next - pos);
            }
            pos = next;
        }
        return replaced ? std::optional<std::string>(out) : std::nullopt;
    }

    // GetInt reads the value with a 30-byte buffer, so the quoted-value fault of the
    // Windows side shows here too: accept exactly the integer of what Wine keeps.
    bool IsIntCutByOne(const IniFile& ours, const std::string& section, const std::string& key,
                       int def, UINT theirs) {
        const auto wine = WineQuotedAnswer(ours, section, key, "", 30);
        return wine && theirs == (wine->empty() ? static_cast<UINT>(def)
                                                : platform::ParseProfileInt(*wine));
    }

    void Fail(const std::string& what, const std::string& detail) {
        if (++m_nFailures <= 60) {
            ADD_FAILURE() << what << ": " << detail;
        }
    }

    int Failures() const { return m_nFailures; }
    int Lookups() const { return m_nLookups; }

private:
    int m_nFailures = 0;
    int m_nLookups = 0;
};

std::string FileName(std::string_view name) {
    std::string out;
    for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out + ".ini";
}

class IniDiffTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    Differ differ;
};

TEST_F(IniDiffTest, LookupsAnswerAsTheProfileFunctions) {
    std::printf("ANSI code page %u\n", GetACP());
    for (const Fixture& f : Fixtures()) {
        const std::string path = dir.Write(FileName(f.name), f.bytes);
        differ.CompareLookups(f.name, path, IniFile::FromFile(path), f.sections, f.keys);
    }
    // A file that does not exist reads as an empty one.
    differ.CompareLookups("missing file", dir.File("missing.ini"),
                          IniFile::FromFile(dir.File("missing.ini")), {"s"}, {"k"});
    std::printf("%d lookups compared\n", differ.Lookups());
    EXPECT_EQ(differ.Failures(), 0);
}

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: the file does not exist
    const char* section;
    const char* key;
    const char* value;
};

// Files already in the form the Windows side writes (CRLF, no blank lines, no padding):
// the bytes must agree.
const WriteCase kNormalWrites[] = {
    {"existing key", "[s]\r\nk=old\r\nz=1\r\n[t]\r\nk=2\r\n", "s", "k", "new"},
    {"existing key, other case", "[Sec]\r\nKey=old\r\n", "SEC", "kEY", "new"},
    {"new key", "[s]\r\nk=1\r\n[t]\r\nk=2\r\n", "s", "n", "v"},
    {"new key in last section", "[s]\r\nk=1\r\n[t]\r\nk=2\r\n", "t", "n", "v"},
    {"new section", "[s]\r\nk=1\r\n", "t", "n", "v"},
    {"missing file", nullptr, "s", "k", "v"},
    {"leading and trailing blanks", "[s]\r\nk=1\r\n", "s", "k", " \t v w  "},
    {"same value", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"empty value", "[s]\r\nk=v\r\n", "s", "k", ""},
    {"padded names", "[s]\r\nk=v\r\n", " s ", " k\t", "w"},
    {"padded new names", "[s]\r\nk=v\r\n", " t ", " n\t", "w"},
    {"quoted value", "[s]\r\nk=v\r\n", "s", "k", "\"q\""},
    {"key without value", "[s]\r\nk\r\n", "s", "k", "v"},
    {"unnamed section", "top=1\r\n[s]\r\nk=v\r\n", "", "top", "2"},
    {"new key in the empty unnamed section", "[s]\r\nk=v\r\n", "", "top", "2"},
    {"unnamed section of a missing file", nullptr, " ", "top", "2"},
    {"empty file", "", "s", "k", "v"},
    {"duplicate sections", "[s]\r\na=1\r\n[t]\r\nb=2\r\n[s]\r\nc=3\r\n", "s", "n", "v"},
    {"value with a line break", "[s]\r\nk=v\r\n", "s", "k", "a\r\nx=1"},
    {"settings path", "[BrantelCfgFile]\r\nPath=C:\\a\\ddr.ini\r\n", "BrantelCfgFile", "Path",
     "Z:\\tmp\\other ddr.ini"},
};

TEST_F(IniDiffTest, WritesOfNormalFilesGiveTheSameBytes) {
    for (const WriteCase& c : kNormalWrites) {
        const std::string path = dir.File(FileName(std::string("w ") + c.name));
        std::optional<std::string> before;
        if (c.before != nullptr) {
            before = c.before;
            dir.Write(FileName(std::string("w ") + c.name), *before);
        }
        const BOOL ok = WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str());
        EXPECT_TRUE(ok) << c.name;
        const std::optional<std::string> ours =
            ApplyProfileWrite(before ? std::optional<std::string_view>(*before) : std::nullopt,
                              c.section, c.key, c.value);
        const std::string expected = ours ? *ours : *before;
        const std::string theirs = testing_support::ReadBytes(path);
        EXPECT_EQ(Show(theirs), Show(expected)) << c.name;
    }
}

// The same for files with a mark: both keep the encoding of the file.
TEST_F(IniDiffTest, WritesOfMarkedFilesKeepTheirEncoding) {
    const std::string text = "[s]\r\nk=v\r\n";
    const std::string files[] = {"\xEF\xBB\xBF" + text, Utf16(text, false), Utf16(text, true)};
    const WriteCase writes[] = {{"existing key", nullptr, "s", "k", "w"},
                                {"new key", nullptr, "s", "n", "1"},
                                {"new section", nullptr, "t", "n", "1"}};
    int n = 0;
    for (const std::string& before : files) {
        for (const WriteCase& w : writes) {
            const std::string path = dir.Write("m" + std::to_string(n++) + ".ini", before);
            EXPECT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.value, path.c_str()));
            const std::optional<std::string> ours =
                ApplyProfileWrite(std::string_view(before), w.section, w.key, w.value);
            EXPECT_EQ(Show(testing_support::ReadBytes(path)), Show(ours ? *ours : before))
                << w.name << " in " << Show(before.substr(0, 3));
        }
    }
}

// Files in any other form: Wine rebuilds them, Windows edits them in place, IniFile
// keeps every byte; what all three must agree on is every answer afterwards.
TEST_F(IniDiffTest, WritesOfOtherFilesGiveTheSameAnswers) {
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    const Write writes[] = {
        {"s", "k", "new"}, {"S", "K", "  padded  "}, {"s", "added", "1"},  {"new", "k", "v"},
        {"", "top", "2"},  {"t", "k", ""},           {"s", "bare", "now"}, {"q", "d", "\"x\""},
    };
    int n = 0;
    for (const Fixture& f : Fixtures()) {
        // UTF-16 files are written back in UTF-16 by both; other encodings too.
        for (const Write& w : writes) {
            const std::string name = "o" + std::to_string(n++) + ".ini";
            const std::string path = dir.Write(name, f.bytes);
            WritePrivateProfileStringA(w.section, w.key, w.value, path.c_str());
            const std::optional<std::string> ours =
                ApplyProfileWrite(std::string_view(f.bytes), w.section, w.key, w.value);
            const IniFile after = IniFile::FromBytes(ours ? *ours : f.bytes);
            differ.CompareLookups(std::string(f.name) + " after writing " + w.section + "/" +
                                      w.key + "=" + Show(w.value),
                                  path, after, f.sections, f.keys, false);
        }
    }
    EXPECT_EQ(differ.Failures(), 0);
}

}  // namespace
