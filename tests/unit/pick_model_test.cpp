// The picker's list without a terminal: filter, selection, radio mark, scrolling, the
// fitting of text into columns and the completion of typed paths.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "pick/model.h"
#include "testfiles.h"

namespace {

// Fills a PickList from pairs of record index and name, then drives it through filters and moves
// and compares names, rows and scroll positions with tables. The steps of the filter and move
// tables run on one list, so each expectation depends on the steps before it. The text functions
// are called directly with a width in columns, where a wide character counts two. Path completion
// runs against real files in a temporary folder.
std::vector<PickEntry> Entries(const std::vector<std::pair<int, std::string>>& records) {
    std::vector<PickEntry> entries;
    for (const auto& [index, name] : records) {
        entries.push_back({index, name, name, std::string()});
    }
    return entries;
}

// The names of the shown entries.
std::vector<std::string> ShownNames(const PickList& list) {
    std::vector<std::string> names;
    // Shown() holds positions in Entries(), not record indexes, so they can be used as subscripts
    // directly.
    for (const int e : list.Shown()) {
        names.push_back(list.Entries()[static_cast<std::size_t>(e)].name);
    }
    return names;
}

// Selected() is negative when no entry is shown, so the dash is returned before the value can be
// used as a subscript.
std::string SelectedName(const PickList& list) {
    return list.Selected() < 0 ? std::string("-")
                               : list.Entries()[static_cast<std::size_t>(list.Selected())].name;
}

class PickListTest : public ::testing::Test {
protected:
    // A C program starts in the "C" locale, and the C library's case mapping and column widths
    // follow LC_CTYPE. It is set before each test so that letters such as Ä and wide characters
    // are known.
    void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_F(PickListTest, FillSelectsTheRecordOfTheStartIndexElseTheFirstEntry) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> records;
        int startIndex;
        int selected;  // the entry selected (and so drawn checked)
    };
    // The start index names a record, not a position: with records 2 and 0 listed in that order,
    // start index 0 selects position 1. Records 1 and 4 have no index 0, so position 0 is taken,
    // and an empty list gives -1.
    const Case cases[] = {
        {"record 0 has a name", {{0, "A"}, {1, "B"}}, 0, 0},
        {"record 0 listed second", {{2, "C"}, {0, "A"}}, 0, 1},
        {"record 0 has none", {{1, "B"}, {4, "E"}}, 0, 0},
        {"another index", {{1, "B"}, {4, "E"}}, 4, 1},
        {"empty", {}, 0, -1},
    };
    for (const Case& c : cases) {
        PickList list;
        list.Fill(Entries(c.records), c.startIndex);
        EXPECT_EQ(list.Selected(), c.selected) << c.name;
    }
}

TEST_F(PickListTest, FilterIgnoresCaseAndKeepsTheSelectionWhileItIsShown) {
    PickList list;
    list.Fill(Entries({{0, "DDR2 64MB"},
                       {1, "DDR3 128MB"},
                       {2, "ddr3l 256MB"},
                       {3, "\xC3\x84rger \xC3\x84"},  // Ärger Ä
                       {4, "DDR3 512MB"}}),
              0);
    list.MoveBy(4);  // DDR3 512MB
    struct Step {
        std::wstring filter;
        std::vector<std::string> shown;
        std::string selected;
    };
    // "DDR3L" hides DDR3 512MB, so the selection passes to ddr3l 256MB. Under "3" both are shown
    // again, but the selection stays where it is and does not go back. "xyz" leaves nothing
    // selected, so clearing the filter afterwards selects the first entry.
    const Step steps[] = {
        {L"ddr3", {"DDR3 128MB", "ddr3l 256MB", "DDR3 512MB"}, "DDR3 512MB"},
        {L"DDR3L", {"ddr3l 256MB"}, "ddr3l 256MB"},  // the selection was hidden: first shown
        {L"3", {"DDR3 128MB", "ddr3l 256MB", "DDR3 512MB"}, "ddr3l 256MB"},
        {L"\u00e4rger", {"\xC3\x84rger \xC3\x84"}, "\xC3\x84rger \xC3\x84"},
        {L"xyz", {}, "-"},
        {L"",
         {"DDR2 64MB", "DDR3 128MB", "ddr3l 256MB", "\xC3\x84rger \xC3\x84", "DDR3 512MB"},
         "DDR2 64MB"},
    };
    for (const Step& s : steps) {
        list.SetFilter(s.filter);
        EXPECT_EQ(ShownNames(list), s.shown);
        EXPECT_EQ(SelectedName(list), s.selected);
    }
}

TEST_F(PickListTest, MovesStopAtTheEndsAndTheViewFollowsTheSelection) {
    std::vector<std::pair<int, std::string>> records;
    for (int i = 0; i < 10; ++i) {
        records.push_back({i, "n" + std::to_string(i)});
    }
    PickList list;
    list.Fill(Entries(records), 0);
    struct Step {
        const char* move;
        int row;  // selected row afterwards
        int top;  // first row of a view four rows high
    };
    // The view moves only as far as it must. Row 4 needs top 1 (4 - 3), and the end needs 9 - 3 =
    // 6. Going back to row 5 gives top 5 because the view stood at 6; from top 0 it would give 2.
    // MoveBy stops at the last row, but SelectRow ignores row 12 and leaves row 7 selected.
    const Step steps[] = {{"up", 0, 0},    {"+3", 3, 0},    {"+1", 4, 1},   {"end", 9, 6},
                          {"+5", 9, 6},    {"-4", 5, 5},    {"home", 0, 0}, {"-2", 0, 0},
                          {"row 7", 7, 4}, {"row 12", 7, 4}};
    for (const Step& s : steps) {
        const std::string move = s.move;
        if (move == "up") {
            list.MoveBy(-1);
        } else if (move == "end") {
            list.MoveEnd();
        } else if (move == "home") {
            list.MoveHome();
        } else if (move.starts_with("row ")) {
            list.SelectRow(std::stoi(move.substr(4)));
        } else {
            // std::stoi reads the sign too, so "+3" moves down three rows and "-4" up four.
            list.MoveBy(std::stoi(move));
        }
        EXPECT_EQ(list.SelectedRow(), s.row) << move;
        // The top depends on where the view stood before, so it is asked for after every step with
        // the same height.
        EXPECT_EQ(list.ScrollTop(4), s.top) << move;
    }
    // A taller view leaves no empty rows below the last entry.
    EXPECT_EQ(list.ScrollTop(20), 0);
}

// Typing a filter a piece at a time shows and selects what setting it whole does, also
// after the selection moved and when the typed text hides everything.
TEST_F(PickListTest, AppendedFilterShowsWhatTheWholeFilterShows) {
    const auto records = std::vector<std::pair<int, std::string>>{
        {0, "DDR2 64MB"}, {1, "DDR3 128MB"}, {2, "ddr3l 256MB"}, {3, "DDR3 512MB"}, {4, "LP"}};
    // The pieces mix cases and split the words. "dDR3 " with its blank drops ddr3l 256MB, "dDR3 5"
    // leaves only DDR3 512MB, the entry selected by MoveBy(3), and the final x hides that as well.
    const std::wstring pieces[] = {L"d", L"DR3", L" ", L"5", L"12MB", L"x"};
    PickList typed, whole;
    typed.Fill(Entries(records), 0);
    whole.Fill(Entries(records), 0);
    typed.MoveBy(3);
    whole.MoveBy(3);
    std::wstring filter;
    for (const std::wstring& piece : pieces) {
        filter += piece;
        typed.AppendFilter(piece);
        whole.SetFilter(filter);
        EXPECT_EQ(typed.Filter(), filter);
        EXPECT_EQ(ShownNames(typed), ShownNames(whole)) << Utf8FromWide(filter);
        EXPECT_EQ(SelectedName(typed), SelectedName(whole)) << Utf8FromWide(filter);
    }
    EXPECT_TRUE(typed.Shown().empty());
    // Backspace gives back what the shorter filter shows.
    while (!filter.empty()) {
        filter.pop_back();
        typed.EraseFilterEnd();
        whole.SetFilter(filter);
        EXPECT_EQ(ShownNames(typed), ShownNames(whole)) << Utf8FromWide(filter);
        EXPECT_EQ(SelectedName(typed), SelectedName(whole)) << Utf8FromWide(filter);
    }
    // The filter is already empty here, so one more erase must change nothing and all five records
    // stay shown.
    typed.EraseFilterEnd();
    EXPECT_EQ(typed.Shown().size(), records.size());
}

TEST_F(PickListTest, FitEndKeepsTheEndThatFits) {
    struct Case {
        std::wstring text;
        int columns;
        std::wstring kept;
    };
    // In five columns b and both wide characters fit (1 + 2 + 2). In three, the last one leaves a
    // single column, which is too narrow for the one before it, and b is not taken in its place.
    const Case cases[] = {
        {L"abcdef", 10, L"abcdef"},
        {L"abcdef", 3, L"def"},
        {L"ab\u5668\u4EF6", 5, L"b\u5668\u4EF6"},
        {L"ab\u5668\u4EF6", 3, L"\u4EF6"},  // a wide character that does not fit whole stays out
        {L"abc", 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitEnd(c.text, c.columns), c.kept) << Utf8FromWide(c.text) << " " << c.columns;
    }
}

TEST_F(PickListTest, TextIsFittedIntoColumns) {
    struct Case {
        std::string text;
        int columns;
        bool keepEnd;
        std::wstring fitted;
    };
    // The ellipsis uses one column of the width: five columns hold four letters and the mark, and
    // with keepEnd eight hold the mark and the last seven. "DDR " plus one wide character plus the
    // mark is 7; at 6 that character is dropped and a column stays free. A tab or control byte
    // becomes one '?', and zero columns give no ellipsis either.
    const Case cases[] = {
        {"abcdef", 10, false, L"abcdef"},
        {"abcdef", 6, false, L"abcdef"},
        {"abcdef", 5, false, L"abcd\u2026"},
        {"/a/b/file.ini", 8, true, L"\u2026ile.ini"},
        // Wide characters take two columns; one that does not fit whole is left out.
        {"DDR \xE5\x99\xA8\xE4\xBB\xB6", 7, false, L"DDR \u5668\u2026"},
        {"DDR \xE5\x99\xA8\xE4\xBB\xB6", 6, false, L"DDR \u2026"},
        {"a\tb\x01", 10, false, L"a?b?"},
        {"abc", 0, false, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitText(c.text, c.columns, c.keepEnd), c.fitted) << c.text << " " << c.columns;
    }
    EXPECT_EQ(TextColumns("DDR \xE5\x99\xA8\xE4\xBB\xB6"), 8);
}

TEST_F(PickListTest, TextIsWrappedAtBlanksAndLineBreaks) {
    struct Case {
        std::string text;
        int columns;
        std::vector<std::wstring> lines;
    };
    // "one two" fills seven columns exactly, and the blank at the break is dropped, while leading
    // blanks are kept and count. CR LF is one break, a word longer than the line is cut, and empty
    // text still gives one empty line.
    const Case cases[] = {
        {"one two three", 7, {L"one two", L"three"}},
        {"one\r\ntwo", 20, {L"one", L"two"}},
        {"    00 11 22 33", 10, {L"    00 11", L"22 33"}},
        {"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        {"", 5, {L""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapText(c.text, c.columns), c.lines) << c.text;
    }
}

TEST_F(PickListTest, UnicodeRoundTripsAndBadBytesBecomeReplacements) {
    EXPECT_EQ(WideFromUtf8("a\xE5\x99\xA8\xF0\x9F\x98\x80"), L"a\u5668\U0001F600");
    EXPECT_EQ(Utf8FromWide(L"a\u5668\U0001F600"), "a\xE5\x99\xA8\xF0\x9F\x98\x80");
    // Each byte of a bad sequence becomes its own U+FFFD: two for the overlong C0 AF, three for
    // the encoded surrogate ED A0 80. The literal is split because b is a hex digit and would
    // otherwise belong to the \xAF escape.
    EXPECT_EQ(WideFromUtf8("\xC0\xAF"
                           "b\xED\xA0\x80"),
              L"\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD");
}

TEST(PathCompletionTest, CompletesFromTheNamesInTheFolder) {
    testing_support::TempDir dir;
    dir.Write("ddr_config.ini", "");
    dir.Write("ddr_other.ini", "");
    dir.Write(".hidden.ini", "");
    std::filesystem::create_directory(dir.Path() / "boards");
    dir.Write("boards/one.ini", "");
    const std::string base = dir.Path().string() + "/";
    struct Case {
        std::string typed;
        std::string text;
        std::vector<std::string> candidates;
    };
    // One match is completed whole, with a slash after a folder; several are completed to their
    // common start, here "ddr_". Hidden names are offered only once the dot is typed. No match or
    // a missing folder leaves the text as typed. Candidates are bare names in sorted order.
    const Case cases[] = {
        {base + "ddr_c", base + "ddr_config.ini", {"ddr_config.ini"}},
        {base + "dd", base + "ddr_", {"ddr_config.ini", "ddr_other.ini"}},
        {base + "b", base + "boards/", {"boards/"}},
        {base + "boards/", base + "boards/one.ini", {"one.ini"}},
        {base + ".h", base + ".hidden.ini", {".hidden.ini"}},
        {base, base, {"boards/", "ddr_config.ini", "ddr_other.ini"}},
        {base + "x", base + "x", {}},
        {base + "nofolder/x", base + "nofolder/x", {}},
    };
    for (const Case& c : cases) {
        const PathCompletion completion = CompletePath(c.typed);
        EXPECT_EQ(completion.text, c.text) << c.typed;
        EXPECT_EQ(completion.candidates, c.candidates) << c.typed;
    }
}

}  // namespace
