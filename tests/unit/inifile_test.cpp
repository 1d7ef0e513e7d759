// The INI engine answers lookups and writes as the Windows profile functions do.
#include "ini/inifile.h"
#include "ini/inifile_text.h"
#include "ini/inifile_write.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "colliding_sections.h"
#include "testfiles.h"

using platform::ApplyProfileWrite;
using platform::IniFile;
using platform::ParseProfileInt;

namespace {

struct LookupCase {
    const char* name;
    // A view made from a plain literal ends at its first NUL, so the rows with NUL bytes give
    // their length: a UTF-16 mark of 2 bytes and 7 characters of 2 bytes are 16.
    std::string_view text;
    const char* section;
    const char* key;
    const char* expected;  // GetString with default "dflt" and a large buffer
};

// Each row isolates one rule. Together they fix an order: the value is trimmed first and then
// loses one pair of quotes, so blanks inside the quotes stay. The first matching section and the
// first matching key decide, even when a later one would have a value: with "[s] a=1 [S] k=2" on
// separate lines, k answers the default.
const LookupCase kLookups[] = {
    {"plain", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"case-insensitive names", "[SeC]\nKeY=v\n", "sEc", "kEy", "v"},
    {"blanks around names and value", "  [ s ]  \n\t k \t=  v w \t\n", " s ", " k", "v w"},
    {"double quotes", "[s]\nk=\"  v \"\n", "s", "k", "  v "},
    {"single quotes", "[s]\nk='v'\n", "s", "k", "v"},
    {"unmatched quotes stay", "[s]\nk=\"v'\n", "s", "k", "\"v'"},
    {"one quote stays", "[s]\nk=\"\n", "s", "k", "\""},
    {"only one pair removed", "[s]\nk=\"\"v\"\"\n", "s", "k", "\"v\""},
    {"empty value is not the default", "[s]\nk=\n", "s", "k", ""},
    {"key without '=' answers the default", "[s]\nk\n", "s", "k", "dflt"},
    {"key without '=' shadows a later one", "[s]\nk\nk=v\n", "s", "k", "dflt"},
    {"first duplicate key", "[s]\nk=1\nk=2\n", "s", "k", "1"},
    {"first duplicate section only", "[s]\na=1\n[S]\nk=2\n", "s", "k", "dflt"},
    {"comment lines are entries", "[s]\n;k=v\n", "s", ";k", "v"},
    {"no comment after a value", "[s]\nk=12 ; note\n", "s", "k", "12 ; note"},
    {"'=' in the value", "[s]\nk=a=b\n", "s", "k", "a=b"},
    {"text after ']' is ignored", "[s] junk\nk=v\n", "s", "k", "v"},
    {"last ']' ends the name", "[a]b]\nk=v\n", "a]b", "k", "v"},
    {"'[' line without ']' is an entry", "[s]\n[t=1\n", "s", "[t", "1"},
    {"CR line ends", "[s]\rk=v\r", "s", "k", "v"},
    {"blank lines and runs of line ends", "\r\n\r\n[s]\r\n\r\n\n\rk=v", "s", "k", "v"},
    {"UTF-8 mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
    {"UTF-16LE mark", std::string_view("\xFF\xFE[\0s\0]\0\n\0k\0=\0v\0", 16), "s", "k", "v"},
    {"UTF-16BE mark", std::string_view("\xFE\xFF\0[\0s\0]\0\n\0k\0=\0v", 16), "s", "k", "v"},
    {"NUL ends a value", std::string_view("[s]\nk=ab\0cd\n", 12), "s", "k", "ab"},
    {"missing section", "[s]\nk=v\n", "t", "k", "dflt"},
    {"unnamed section", "k=v\n[s]\n", "", "k", "v"},
    {"GBK value as it is", "[s]\nk=\xC4\xDA\xB4\xE6\n", "s", "k", "\xC4\xDA\xB4\xE6"},
    {"1A is a blank", "[s]\nk=v\x1A\n", "s", "k", "v"},
};

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, GetStringAnswers) {
    const LookupCase& c = GetParam();
    const IniFile file = IniFile::FromBytes(c.text);
    // 1024 bytes are more than any row needs, so truncation plays no part; it has its own test
    // below.
    EXPECT_EQ(file.GetString(c.section, c.key, "dflt", 1024), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// "'=' in the value" becomes "____in_the_value", so two rows whose names differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Rules, LookupTest, ::testing::ValuesIn(kLookups), [](const auto& p) {
    std::string n = p.param.name;
    for (char& ch : n) {
        // isalnum is undefined for negative values, which a plain char may hold; hence the cast.
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return n;
});

TEST(IniFileTest, TruncatesToTheBufferAndReturnsTheBytesCopied) {
    const IniFile file = IniFile::FromBytes("[s]\nk=abcdef\nq=\"abc\"\n");
    char buffer[8];
    // The filler shows which bytes a call touched.
    std::memset(buffer, 'X', sizeof buffer);
    // Size 4 leaves room for three characters and the NUL, and the returned count leaves the NUL
    // out.
    EXPECT_EQ(file.GetString("s", "k", "", buffer, 4), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'X');  // nothing written past the buffer
    // Size 1 holds just the NUL: the result is an empty string, not an untouched buffer. With size
    // 0 further down, not even the NUL may be written.
    EXPECT_EQ(file.GetString("s", "k", "", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(file.GetString("s", "k", "", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'X');
    // A quoted value whose unquoted length is exactly size - 1 fits whole.
    EXPECT_EQ(file.GetString("s", "q", "", buffer, 4), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The default is cut like a value: 8 bytes hold "default" and the NUL, and the count is 7.
    EXPECT_EQ(file.GetString("s", "missing", "defaultvalue", buffer, 8), 7u);
    EXPECT_STREQ(buffer, "default");
}

TEST(IniFileTest, TrailBytesOfDoubleByteTextAreNeverSyntaxNorFolded) {
    // GBK B0 41 and B0 5D: trail bytes with the values of 'A' and ']'.
    const std::string_view text = "[\xB0\x41]\nk=1\n[x\xB0\x5D\nz=2\n[\xB0\x5Dy]\nw=3\n";
    // In code page 936, B0 is a lead byte and takes the next byte with it, whatever that byte
    // would mean alone.
    const IniFile gbk = IniFile::FromBytes(text, platform::CodePage(936));
    EXPECT_EQ(gbk.GetString("\xB0\x41", "k", "-", 64), "1");
    // Folding the trail byte 41 to 61 would make this other character match the first section.
    EXPECT_EQ(gbk.GetString("\xB0\x61", "k", "-", 64), "-");
    // The 5D belongs to the character B0 5D, so the line has no closing bracket and is an entry.
    // The section before it goes on, and z=2 falls into it.
    EXPECT_EQ(gbk.GetString("\xB0\x41", "z", "-", 64), "2");  // "[x\xB0\x5D" is no header
    EXPECT_EQ(gbk.GetString("x\xB0", "z", "-", 64), "-");
    EXPECT_EQ(gbk.GetString("\xB0\x5Dy", "w", "-", 64), "3");
    // A lead byte without its trail byte makes no character.
    EXPECT_EQ(gbk.GetString("\xB0\x41\xB0", "k\xC4", "-", 64), "1");
    // The same bytes in a single-byte code page are letters and brackets.
    const IniFile latin = IniFile::FromBytes(text, platform::CodePage(1252));
    // Here 41 is the letter A and folds to a, so the name matches in either case.
    EXPECT_EQ(latin.GetString("\xB0\x61", "k", "-", 64), "1");
    EXPECT_EQ(latin.GetString("x\xB0", "z", "-", 64), "2");
    // With 5D read as a bracket, "[x\xB0]" opens a section of its own, and z no longer belongs to
    // the first one.
    EXPECT_EQ(latin.GetString("\xB0\x41", "z", "-", 64), "-");
}

// ReadAs parses the same text again in another code page, also after lookups and a table
// read built what the first one parsed; a file with a mark stays UTF-8.
TEST(IniFileTest, ReadAsParsesAgainInTheNewCodePage) {
    // The text is built to change its structure with the code page. In UTF-8 the last ']' ends the
    // header, so the name is "s] ; \x81"; in GBK, 81 5D is one character, the first ']' ends it,
    // and the name is "s".
    const std::string_view text = "[s] ; \x81]\r\nk=\xC3\nw=2\n";
    IniFile file = IniFile::FromBytes(text, platform::CodePage(platform::CodePage::kUtf8));
    // These lookups come before ReadAs on purpose, so that anything built from the first parse
    // exists and would give wrong answers if it were kept.
    EXPECT_EQ(file.FindSection("s"), nullptr);
    EXPECT_EQ(file.GetInt("s] ; \x81", "w", 7), 2u);
    file.ReadAs(platform::CodePage(platform::CodePage::kGbk));
    EXPECT_EQ(file.GetCodePage().Id(), platform::CodePage::kGbk);
    EXPECT_EQ(file.GetString("s", "k", "-", 64), "\xC3\nw=2");  // C3 takes the line break
    // The line break after C3 is now part of the value of k, so w is no entry any more and the
    // default 7 comes back.
    EXPECT_EQ(file.GetInt("s", "w", 7), 7u);
    const char* const sectionNames[] = {"s"};
    const char* const keyNames[] = {"k", "w"};
    std::size_t rows = 0;
    file.ReadTable(IniFile::NameList(sectionNames), IniFile::NameList(keyNames),
                   [&rows](std::size_t, IniFile::TableRow row) {
                       // Counted because the checks in this callback would pass unnoticed if it
                       // were not called; the count of 1 below rules that out.
                       ++rows;
                       EXPECT_TRUE(row[0] && *row[0] == "\xC3\nw=2");
                       EXPECT_FALSE(row[1]);
                   });
    EXPECT_EQ(rows, 1u);

    IniFile marked = IniFile::FromBytes("\xEF\xBB\xBF[s] ; \xC3\x81]\r\nk=1\r\n");
    marked.ReadAs(platform::CodePage(platform::CodePage::kGbk));
    // The UTF-8 mark outranks the code page asked for, so ReadAs leaves this file as it was read.
    EXPECT_EQ(marked.GetCodePage().Id(), platform::CodePage::kUtf8);
    EXPECT_EQ(marked.GetInt("s] ; \xC3\x81", "k", 7), 1u);
}

TEST(IniFileTest, DefaultLosesTrailingSpacesAndQuotes) {
    const IniFile file = IniFile::FromBytes("");
    EXPECT_EQ(file.GetString("s", "k", "ab  ", 64), "ab");
    // A default of nothing but spaces keeps one: the trimming from the end stops at the first
    // character.
    EXPECT_EQ(file.GetString("s", "k", "   ", 64), " ");
    EXPECT_EQ(file.GetString("s", "k", "\"q\"", 64), "q");
    EXPECT_EQ(file.GetString("s", "k", "", 64), "");
}

TEST(IniFileTest, IntegerForms) {
    // The value is taken modulo 2^32 and a minus negates it there: 4294967297 gives 1, and so does
    // -4294967295. Reading stops at the first character that is no digit of the base. Only a small
    // x starts a hexadecimal number, so "0X1F" is the digit 0 followed by text. A leading 0 alone
    // does not mean octal.
    struct Case {
        const char* value;
        std::uint32_t expected;
    } cases[] = {
        {"258", 258},
        {"+7", 7},
        {"-1", 0xFFFFFFFFu},
        {"0x1F", 0x1F},
        {"0xdeadBEEF", 0xDEADBEEFu},
        {"0X1F", 0},
        {"010", 10},
        {"0o17", 15},
        {"0b101", 5},
        {"12abc", 12},
        {"7 ; note", 7},
        {"abc", 0},
        {"-", 0},
        {"0x", 0},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"  42", 42},
        // Eight hexadecimal digits after "0x", nine decimal digits, and their neighbours.
        {"0x9E3779B9", 0x9E3779B9u},
        {"0x00000020", 0x20},
        {"0x1234567G", 0x1234567},
        {"0x12345678A", 0x2345678Au},
        {"0x 1234567", 0},
        {"0X12345678", 0},
        {"999999999", 999999999},
        {"000000016", 16},
        {"12345678x", 12345678},
        {"-12345678", 0u - 12345678u},
        {"9999999999", 0x540BE3FFu},
    };
    // The rows around eight and nine digits cover lengths at which a reader that takes several
    // digits at once could go wrong: "0x1234567G" must stop after seven digits, and "0x12345678A"
    // must lose its top digit and give 0x2345678A.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseProfileInt(c.value), c.expected) << c.value;
    }
}

TEST(IniFileTest, IntegerReadingAccountsForWhatItTook) {
    struct Case {
        const char* value;
        std::uint32_t expected;
        // end counts every character taken, with blanks, sign and prefix; digits counts the digits
        // alone, leading zeros included. "  12abc" gives end 4 and digits 2, "0x100000000" gives
        // 11 and 9, and "0x" gives 2 and 0.
        std::size_t end, digits;
        // Set when the number does not fit: above 4294967295 without a minus, below -2147483648
        // with one. -2147483649 is therefore marked, though the same digits without the minus
        // would fit.
        bool wrapped;
    } cases[] = {
        {"4294967295", 0xFFFFFFFFu, 10, 10, false},
        {"4294967296", 0, 10, 10, true},
        {"-2147483648", 0x80000000u, 11, 10, false},
        {"-2147483649", 0x7FFFFFFFu, 11, 10, true},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 10, 8, false},
        {"0x100000000", 0, 11, 9, true},
        {"0x0000000000000000000001", 1, 24, 22, false},
        {"99999999999999999999999999", 0xE3FFFFFFu, 26, 26, true},
        {"  12abc", 12, 4, 2, false},
        {"0x", 0, 2, 0, false},
        {"-", 0, 1, 0, false},
        {"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const platform::ProfileIntReading r = platform::ReadProfileInt(c.value);
        EXPECT_EQ(r.value, c.expected) << c.value;
        // Ties the two functions together, so a change to one that alters a value shows here.
        EXPECT_EQ(r.value, ParseProfileInt(c.value)) << c.value;
        EXPECT_EQ(r.end, c.end) << c.value;
        EXPECT_EQ(r.digits, c.digits) << c.value;
        EXPECT_EQ(r.wrapped, c.wrapped) << c.value;
    }
}

TEST(IniFileTest, GetIntUsesDefaultOnlyForEmptyValues) {
    const IniFile file = IniFile::FromBytes(
        "[s]\nempty=\nquoted=\" 12\"\nbare\ntext=x\nlong=00000000000000000000000000000123\n");
    EXPECT_EQ(file.GetInt("s", "empty", 5), 5u);
    // The default is signed but the answer is not: -2 comes back as 2^32 - 2, which is 0xFFFFFFFE.
    EXPECT_EQ(file.GetInt("s", "missing", -2), 0xFFFFFFFEu);
    EXPECT_EQ(file.GetInt("s", "bare", 9), 9u);
    // The quotes are removed first and the number reader then skips the blank inside them.
    EXPECT_EQ(file.GetInt("s", "quoted", 5), 12u);
    // A value that is present but is no number gives 0; the default stands in for an empty or
    // absent value only.
    EXPECT_EQ(file.GetInt("s", "text", 5), 0u);
    // Read with a 30-byte buffer: the 29 leading zeros leave no digit of 123.
    EXPECT_EQ(file.GetInt("s", "long", 5), 0u);
}

TEST(IniFileTest, FindEntryTellsTheLineTheLookupReads) {
    const IniFile file = IniFile::FromBytes("[s]\r\na=1\r\n\r\nA=2\rb\n[S]\nb=3\n");
    const IniFile::Entry* a = file.FindEntry("S", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->line, 2u);
    // The first b wins although it has no '=' and a later section of the same name holds b=3. This
    // is the entry that makes a lookup answer the default.
    const IniFile::Entry* b = file.FindEntry("s", "B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->line, 5u);
    EXPECT_FALSE(b->HasValue());
    // Sections of the same name are kept apart, and the unnamed one is there even when no entry
    // precedes the first header.
    EXPECT_EQ(file.Sections().size(), 3u);  // unnamed, s, S
    EXPECT_EQ(file.Sections()[2].line, 6u);
}

struct WriteCase {
    const char* name;
    // nullopt stands for a file that does not exist, which is not the same as an empty one: the
    // empty unnamed section of an existing file is found, too.
    std::optional<std::string_view> before;
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string_view> after;  // nullopt: nothing to write
};

// An edit in place keeps the text up to the value and drops the blanks after it: "k = old  "
// becomes "k = new". A new key goes after the last entry of the section, before its empty lines.
// It is put in as a line end and the key, so after "a=1\n" the text reads "a=1\r\nk=v\n", and the
// old line end now closes the new line.
const WriteCase kWrites[] = {
    {"creates the file", std::nullopt, "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"replaces the value in place", "; c\r\n[s]\r\nk = old  \r\nz=1\r\n", "S", "K", "new",
     "; c\r\n[s]\r\nk = new\r\nz=1\r\n"},
    {"appends the key to its section", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v",
     "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
    {"appends the key to the first of two sections", "[s]\na=1\n[s]\nb=2\n", "s", "k", "v",
     "[s]\na=1\r\nk=v\n[s]\nb=2\n"},
    {"appends the section", "[t]\r\nb=2\r\n", "s", "k", "v", "[t]\r\nb=2\r\n[s]\r\nk=v\r\n"},
    {"adds a line end before a new section", "[t]\nb=2", "s", "k", "v",
     "[t]\nb=2\r\n[s]\r\nk=v\r\n"},
    {"value loses leading blanks only", "[s]\r\nk=1\r\n", "s", "k", "  v  ", "[s]\r\nk=v  \r\n"},
    {"same value writes nothing", "[s]\r\nk=v\r\n", "s", "k", "v", std::nullopt},
    {"key without '=' gets one", "[s]\r\nk\r\n", "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"empty file", "", "s", "k", "", "[s]\r\nk=\r\n"},
    {"new names lose leading blanks only", "[s]\r\nk=v\r\n", " t ", "\tn\t", "w",
     "[s]\r\nk=v\r\n[t ]\r\nn\t=w\r\n"},
    {"padded names find the existing key", "[s]\r\nk=v\r\n", " s ", " k\t", "w", "[s]\r\nk=w\r\n"},
    {"section \"\" is the unnamed one even when empty", "[s]\r\nk=v\r\n", "", "top", "1",
     "top=1\r\n[s]\r\nk=v\r\n"},
    {"section \"\" of a missing file has no header", std::nullopt, " ", "top", "1", "top=1\r\n"},
};

TEST(IniFileTest, WritesKeepEveryOtherByte) {
    for (const WriteCase& c : kWrites) {
        EXPECT_EQ(ApplyProfileWrite(c.before, c.section, c.key, c.value), c.after) << c.name;
        // A missing file has no parsed form to pass, so the second overload is tried only where
        // there is text.
        if (c.before) {
            // The same edit of the file read already.
            EXPECT_EQ(ApplyProfileWrite(IniFile::FromBytes(*c.before), c.section, c.key, c.value),
                      c.after)
                << c.name << " (read already)";
        }
    }
}

TEST(IniFileTest, KeysWrittenInOnePassGiveWhatWritesOneAfterTheOtherGive) {
    // Texts that put each kind of write next to the others: a key in place, one without
    // '=', keys missing from a section that ends a line early or lacks a final line end,
    // the unnamed section, a section that is missing, the last key of a section edited
    // while keys are appended after it.
    const std::string_view texts[] = {
        "",
        "[s]\r\nk=old\r\nb\r\n\r\n[t]\r\nk=1\r\n",
        "; c\n[s]\na=1\n[s]\nk=2\n",
        "[t]\nx=1",
        "top=0\r\n[s]\r\nk=",
        "[s]",
        "[S] ; x\r\n  K  =  v  \r\nk=second\r\n",
    };
    using KeyValue = platform::ProfileKeyValue;
    // The third list writes k=old, which is no change in the second text, between two keys that
    // are added; a write that does nothing must not disturb its neighbours.
    const std::vector<KeyValue> writes[] = {
        {{"k", "new"}},
        {{"k", "new"}, {"b", "2"}, {"c", "3"}},
        {{"c", "3"}, {"k", "old"}, {"d", " 4 "}},
        {{"k", ""}, {"x", "9"}},
    };
    // Runs 7 texts with 3 sections and 4 lists, 84 combinations. The expected text comes from
    // applying single writes in turn, so no result has to be spelled out by hand.
    for (const std::string_view text : texts) {
        for (const char* section : {"s", "", " t "}) {
            for (const std::vector<KeyValue>& keys : writes) {
                std::string sequential(text);
                bool changed = false;
                for (const KeyValue& w : keys) {
                    // An empty result means nothing to write, so the text so far goes on to the
                    // next key unchanged.
                    if (const auto after = ApplyProfileWrite(std::optional<std::string_view>(sequential),
                                                             section, w.key, w.value)) {
                        sequential = *after;
                        changed = true;
                    }
                }
                // "\r\n" is the line end that the single writes add whatever the file uses, so
                // both ways can be compared byte for byte.
                const auto once = platform::ApplyProfileWrites(IniFile::FromBytes(text), section,
                                                               keys, "\r\n");
                // One pass must report a change exactly when at least one single write did.
                EXPECT_EQ(once.has_value(), changed) << text << " [" << section << "]";
                EXPECT_EQ(once.value_or(std::string(text)), sequential)
                    << text << " [" << section << "] " << keys.size() << " keys";
            }
        }
    }
}

TEST(IniFileTest, AddedLinesEndAsTheFileSays) {
    struct Case {
        std::string_view text, newLine;
    } cases[] = {{"[s]\na=1\n", "\n"},     {"[s]\r\na=1\r\n", "\r\n"}, {"[s]\ra=1\r", "\r"},
                 {"[s]", "\r\n"},           {"\n\r\n[s]", "\n"},       {"", "\r\n"}};
    // The first line end in the text decides, so "\n\r\n[s]" gives "\n"; a text without any gives
    // "\r\n".
    for (const Case& c : cases) {
        EXPECT_EQ(platform::LineEndOf(c.text), c.newLine) << c.text;
    }
    const platform::ProfileKeyValue keys[] = {{"b", "2"}};
    EXPECT_EQ(platform::ApplyProfileWrites(IniFile::FromBytes("[s]\na=1\n[t]\n"), "s", keys, "\n"),
              "[s]\na=1\nb=2\n[t]\n");
    // The last line has no end of its own, so one is added before the new header, in the same form
    // as the others.
    EXPECT_EQ(platform::ApplyProfileWrites(IniFile::FromBytes("[t]\nx=1"), "s", keys, "\n"),
              "[t]\nx=1\n[s]\nb=2\n");
}

TEST(IniFileTest, WhatIsWrittenIntoTheUnnamedSectionReadsBack) {
    // The key has to land before the first header: placed after [s], it would read back as part of
    // that section.
    const auto after = ApplyProfileWrite(std::string_view("[s]\r\nk=v\r\n"), "", "top", "1");
    ASSERT_TRUE(after);
    EXPECT_EQ(IniFile::FromBytes(*after).GetString("", "top", "dflt", 64), "1");
}

TEST(IniFileTest, WriteOfUtf16FileStaysUtf16) {
    // The length is given because the literal is full of NULs: a mark of 2 bytes and 10 characters
    // of 2 bytes are 22. The new value has the same length, so the size stays.
    const std::string before("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22);
    const auto after = ApplyProfileWrite(before, "s", "k", "w");
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0w\0\r\0\n\0", 22));
}

// UTF-16 text as a file holds it: each character of `ascii` in two bytes.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    // Each result begins with a byte order mark, so callers that join pieces cut it from all but
    // the first with substr(2).
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// Every byte of a UTF-16 file outside the edited line stays: a lone surrogate in a comment,
// a pair, an odd last byte, in either byte order; a key and a section that are added too.
TEST(IniFileTest, AWriteOfAUtf16FileKeepsEveryOtherByte) {
    for (const bool bigEndian : {false, true}) {
        // Writes one 16-bit unit in the byte order under test: D83D becomes D8 3D in big-endian
        // and 3D D8 in little-endian.
        const auto unit = [bigEndian](unsigned u) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            return bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        };
        // D800 is followed by D83D, another high surrogate, so it stays unpaired, while D83D DE00
        // is a valid pair. Converting the comment to UTF-8 and back could not keep the lone one.
        const std::string lone = unit(0xD800), pair = unit(0xD83D) + unit(0xDE00);
        const std::string head = Utf16(";", bigEndian) + lone + pair +
                                 Utf16("\r\n[s]\r\n", bigEndian).substr(2);
        // A single byte is no whole UTF-16 unit. It must stay the last byte of the file even when
        // a key or a section is added, so the new text goes in before it.
        const std::string odd = "\x41";
        struct Case {
            const char* name;
            std::string before;
            const char* section;
            const char* key;
            std::string after;
        } cases[] = {
            {"a value changed", head + Utf16("k=v\r\n", bigEndian).substr(2) + odd, "s", "k",
             head + Utf16("k=w\r\n", bigEndian).substr(2) + odd},
            {"a key added", head + Utf16("k=v\r\n", bigEndian).substr(2) + odd, "s", "n",
             head + Utf16("k=v\r\nn=w\r\n", bigEndian).substr(2) + odd},
            {"a section added", head + Utf16("k=v\r\n", bigEndian).substr(2) + odd, "t", "k",
             head + Utf16("k=v\r\n[t]\r\nk=w\r\n", bigEndian).substr(2) + odd},
        };
        for (const Case& c : cases) {
            const auto after = ApplyProfileWrite(c.before, c.section, c.key, "w");
            // Stops here when nothing was written, since the next line reads the content of the
            // optional.
            ASSERT_TRUE(after) << c.name;
            EXPECT_EQ(*after, c.after) << c.name << (bigEndian ? ", big-endian" : "");
        }
    }
}

#ifndef _WIN32
TEST(IniFileTest, WriteIniFileOnRealFiles) {
    testing_support::TempDir dir;
    const std::string path = dir.File("a.ini");
    ASSERT_TRUE(platform::WriteIniFile(path, "s", "k", "v"));
    EXPECT_EQ(testing_support::ReadBytes(path), "[s]\r\nk=v\r\n");
    ASSERT_TRUE(platform::WriteIniFile(path, "s", "k", "w"));
    EXPECT_EQ(IniFile::FromFile(path).GetString("s", "k", "", 64), "w");
    // Covers three ways to fail: a folder that does not exist, a path that is itself a folder, and
    // below a file that is read-only.
    EXPECT_FALSE(platform::WriteIniFile(dir.File("missing/a.ini"), "s", "k", "v"));
    EXPECT_FALSE(platform::WriteIniFile(dir.Path().string(), "s", "k", "v"));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(platform::WriteIniFile(path, "s", "k", "x"));
    // Still w: the refused write has left the old content readable.
    EXPECT_EQ(IniFile::FromFile(path).GetString("s", "k", "", 64), "w");
}
#endif

}  // namespace

// Section names built to share one value of a fixed two-word hash spread over the keyed
// hash like any names, and every one is still found.
TEST(IniFileTest, SectionNamesBuiltToCollideAreSpread) {
    const std::string text = testing_support::CollidingSections(2000);
    // Equal hashes merge in the set, so its size falls short of the number of names by the
    // repeats. The bound below allows two of them.
    std::set<std::uint32_t> hashes;
    std::vector<std::string> names;
    // Takes each name from the text between '[' and the next ']', and moves one byte on so that
    // the next search does not find the same bracket again.
    for (std::size_t at = 0; (at = text.find('[', at)) != std::string::npos; ++at) {
        names.push_back(text.substr(at + 1, text.find(']', at) - at - 1));
        hashes.insert(platform::ini::HashFolded(names.back()));
    }
    // One section more than the 2000 asked for; the exact count makes sure the scan above missed
    // no name before the hashes are judged.
    ASSERT_EQ(names.size(), 2001u);
    // 2001 random 32-bit values repeat with a chance of about 1 in 2000.
    EXPECT_GE(hashes.size(), names.size() - 2);
    const platform::IniFile file = platform::IniFile::FromBytes(text);
    // Names that share a hash must still be told apart by their text, so each is looked up in the
    // parsed file.
    for (const std::string& name : names) {
        EXPECT_NE(file.FindSection(name), nullptr) << name;
    }
}
