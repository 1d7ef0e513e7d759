// The list of the terminal picker, without the terminal: the entries under the root
// item, the selection, the filter by name and the scroll position.
//
// Entries mirror the option tree of the dialog: one per record of the set-up table with a
// name, in table order, duplicates kept. The radio mark is drawn on the selected entry
// and on no other: as in the dialog it follows the selection, so the entry shown
// checked is the one written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One entry: the record it was made for, its name as the file holds it (the bytes a
// write compares) and as shown (UTF-8, escaped as text output escapes it), and the label
// shown beside it (the section's number).
struct PickEntry {
    int index = 0;
    std::string raw;
    std::string name;
    std::string label;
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

// The end of `text` that fits into `columns` terminal columns, for a line that is typed
// and keeps its end in view; it looks at no more of `text` than it keeps.
std::wstring_view FitEnd(std::wstring_view text, int columns);

// `text` (UTF-8) cut to at most `columns` terminal columns, ending in "…" when it was
// cut; with `keepEnd` the start is cut instead ("…" first), so a path keeps its file name.
std::wstring FitText(const std::string& text, int columns, bool keepEnd = false);

// `text` (UTF-8) broken into lines of at most `columns` columns, at each line break
// and at blanks where possible; blanks that start a line are kept (indentation), a
// trailing "\r" of a line is dropped, characters that cannot be printed become "?".
std::vector<std::wstring> WrapText(const std::string& text, int columns);

class PickList {
public:
    // Replaces the entries. The filter is kept; the selection goes to the entry of table
    // index `startIndex` when it is shown, else to the first shown entry; the view to
    // the top.
    void Fill(std::vector<PickEntry> entries, int startIndex);

    const std::vector<PickEntry>& Entries() const { return m_entries; }

    // Positions in Entries() of the entries the filter shows, in order.
    const std::vector<int>& Shown() const { return m_shown; }

    // The filter: entries whose shown name contains `filter`, ignoring case. An empty
    // filter shows every entry. The selected entry stays selected while it is shown,
    // else the first shown entry is selected (none when nothing is shown).
    void SetFilter(std::wstring filter);
    // The filter extended by `text`: only the entries shown so far are compared again,
    // so a key costs the same however long the filter has grown.
    void AppendFilter(std::wstring_view text);
    // The filter without its last character (Backspace), as cheap as AppendFilter.
    void EraseFilterEnd();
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

    // The first shown row of a view `rows` high, moved just enough that the selected
    // row is inside it and no empty space is left below the last row.
    int ScrollTop(int rows);

private:
    // Shows the entries among `candidates` whose name contains the folded filter; the
    // entry `keepEntry` stays selected when it is among them.
    void Refilter(const std::vector<int>& candidates, int keepEntry);

    std::vector<PickEntry> m_entries;
    std::vector<std::wstring> m_folded;  // FoldCase of each shown name
    std::vector<int> m_shown;
    std::vector<int> m_all;              // every position of m_entries
    std::wstring m_strFilter;
    std::wstring m_strFoldedFilter;      // FoldCase(m_strFilter)
    int m_nSelectedRow = -1;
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
