// The list of the terminal picker, without the terminal: the entries under the root
// item, the radio mark, the selection, the filter by name and the scroll position.
//
// Entries mirror the option tree of the dialog: one per record of the set-up table with a
// name, in table order, duplicates kept. The radio mark is one entry of the group (or
// none); Check moves it to the selected entry as a space bar on an unchecked radio does.
// The selection decides what is written; the mark plays no part in that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One entry: the record it was made for and its name as the file holds it (the bytes a
// write compares) and as shown (UTF-8).
struct PickEntry {
    int index = 0;
    std::string raw;
    std::string name;
};

// `text` (UTF-8) as wide characters; a byte that starts no well-formed sequence becomes
// U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// `text` (wide characters) in UTF-8.
std::string Utf8FromWide(std::wstring_view text);

// `text` in lower case, character by character, for comparisons that ignore case (by
// the C library's towlower, so letters beyond ASCII fold in a UTF-8 locale).
std::wstring FoldCase(std::wstring_view text);

// The columns `text` (UTF-8) takes on a terminal (wcwidth; a character that cannot be
// printed counts as the one column of the "?" it is shown as).
int TextColumns(const std::string& text);
int WideColumns(std::wstring_view text);

// `text` (UTF-8) cut to at most `columns` terminal columns, ending in "…" when it was
// cut; with `keepEnd` the start is cut instead ("…" first), so a path keeps its file name.
std::wstring FitText(const std::string& text, int columns, bool keepEnd = false);

// `text` (UTF-8) broken into lines of at most `columns` columns, at each line break
// and at blanks where possible; blanks that start a line are kept (indentation), a
// trailing "\r" of a line is dropped, characters that cannot be printed become "?".
std::vector<std::wstring> WrapText(const std::string& text, int columns);

class PickList {
public:
    // Replaces the entries. The radio mark goes to the entry of table index
    // `checkedIndex`, or to none when no entry has it. The filter is kept; the selection
    // goes to the first shown entry, the view to the top.
    void Fill(std::vector<PickEntry> entries, int checkedIndex);

    const std::vector<PickEntry>& Entries() const { return m_entries; }

    // Positions in Entries() of the entries the filter shows, in order.
    const std::vector<int>& Shown() const { return m_shown; }

    // The filter: entries whose shown name contains `filter`, ignoring case. An empty
    // filter shows every entry. The selected entry stays selected while it is shown,
    // else the first shown entry is selected (none when nothing is shown).
    void SetFilter(std::wstring filter);
    const std::wstring& Filter() const { return m_strFilter; }

    // The selected entry (a position in Entries()), or -1.
    int Selected() const { return m_nSelectedRow < 0 ? -1 : m_shown[m_nSelectedRow]; }
    // Its row among the shown entries, or -1.
    int SelectedRow() const { return m_nSelectedRow; }

    // Moves the selection by `rows` shown rows, stopping at the first and last.
    void MoveBy(int rows);
    void MoveHome();
    void MoveEnd();
    // Selects shown row `row`; false (nothing changes) when there is no such row.
    bool SelectRow(int row);

    // Puts the radio mark on the selected entry; false when nothing is selected.
    bool CheckSelected();
    // The entry with the radio mark (a position in Entries()), or -1.
    int Checked() const { return m_nChecked; }

    // The first shown row of a view `rows` high, moved just enough that the selected
    // row is inside it and no empty space is left below the last row.
    int ScrollTop(int rows);

private:
    void Refilter(int keepEntry);

    std::vector<PickEntry> m_entries;
    std::vector<std::wstring> m_folded;  // FoldCase of each shown name
    std::vector<int> m_shown;
    std::wstring m_strFilter;
    int m_nSelectedRow = -1;
    int m_nChecked = -1;
    int m_nTop = 0;
};

// Completion of a typed path for a file prompt.
struct PathCompletion {
    std::string text;  // the typed text, extended as far as it is certain
    std::vector<std::string>
        candidates;  // the names in its folder that fit, sorted; folders end in '/'
};

// Completes the last component of `typed` from the names in its folder (the current
// folder when it has no '/'; a leading "~/" is the home folder). Names starting with
// '.' are offered only when the typed component starts with '.'. A single folder that
// fits is completed with its '/'.
PathCompletion CompletePath(const std::string& typed);

// `path` with a leading "~/" (or a lone "~") replaced by $HOME; any other path as it is.
std::string ExpandHome(const std::string& path);
