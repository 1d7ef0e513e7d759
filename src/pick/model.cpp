/*
 * Keeps a filterable list with its selection and scroll position, completes typed paths, and
 * measures, cuts and wraps text by terminal columns. Filling the list or editing its filter ends
 * in Refilter, which rebuilds m_shown, a list of positions in m_entries. The selection is a row of
 * m_shown, not an entry position, so the two must not be mixed. Moving the selection leaves the
 * scroll position alone until ScrollTop is called. The text functions share one rule for
 * unprintable characters, so measured and drawn widths agree.
 */
#include "pick/model.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "text/utf8.h"

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t len = Utf8SequenceLength(text, i); len != 0) {
            out += static_cast<wchar_t>(CodePointAt(text, i, len));
            i += len;
        } else {
            // Stepping a single byte finds the next valid sequence again: "a", a stray 0xFF and
            // "b" give three characters, the middle one U+FFFD.
            out += L'\uFFFD';
            ++i;
        }
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string out;
    for (const wchar_t wc : text) {
        AppendUtf8(out, static_cast<std::uint32_t>(wc));
    }
    return out;
}

// Folds one character to one character, so the length stays the same; EraseFilterEnd relies on
// this.
std::wstring FoldCase(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

// `startIndex` is compared with the entries' own `index` field, not with their position, and the
// first match wins. Without a match, Refilter gets -1 and selects the first row. A filter already
// set stays in force.
void PickList::Fill(std::vector<PickEntry> entries, int startIndex) {
    m_entries = std::move(entries);
    m_folded.clear();
    m_all.clear();
    int start = -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_folded.push_back(FoldCase(WideFromUtf8(m_entries[i].name)));
        m_all.push_back(static_cast<int>(i));
        if (m_entries[i].index == startIndex && start < 0) {
            start = static_cast<int>(i);
        }
    }
    m_nTop = 0;
    Refilter(m_all, start);
}

void PickList::SetFilter(std::wstring filter) {
    m_strFilter = std::move(filter);
    m_strFoldedFilter = FoldCase(m_strFilter);
    // The new filter may match names the old one hid, so the search starts again from all entries.
    Refilter(m_all, Selected());
}

void PickList::AppendFilter(std::wstring_view text) {
    if (text.empty()) {
        return;
    }
    m_strFilter += text;
    m_strFoldedFilter += FoldCase(text);
    // A longer filter shows a part of what the shorter one showed.
    const std::vector<int> candidates = m_shown;
    // The candidates must be a copy, because Refilter clears m_shown before it reads them.
    Refilter(candidates, Selected());
}

void PickList::EraseFilterEnd() {
    if (m_strFilter.empty()) {
        return;
    }
    // Both strings lose one character and so stay in step.
    m_strFilter.pop_back();
    m_strFoldedFilter.pop_back();
    Refilter(m_all, Selected());
}

// Keeps the candidates' order and the selection on `keepEntry` if it still matches. With entries
// 2, 5 and 9 left and 5 to keep, the row becomes 1; if 5 is filtered out, it becomes 0. An empty
// filter matches every name, and an empty result leaves the row at -1.
void PickList::Refilter(const std::vector<int>& candidates, int keepEntry) {
    m_shown.clear();
    m_nSelectedRow = -1;
    for (const int i : candidates) {
        // A name shorter than the filter cannot contain it (and is not searched).
        const std::wstring& name = m_folded[static_cast<std::size_t>(i)];
        if (name.size() >= m_strFoldedFilter.size() &&
            name.find(m_strFoldedFilter) != std::wstring::npos) {
            if (i == keepEntry) {
                m_nSelectedRow = static_cast<int>(m_shown.size());
            }
            m_shown.push_back(i);
        }
    }
    if (m_nSelectedRow < 0 && !m_shown.empty()) {
        m_nSelectedRow = 0;
    }
}

void PickList::MoveBy(int rows) {
    if (m_shown.empty()) {
        return;
    }
    const long target = static_cast<long>(m_nSelectedRow) + rows;
    const long last = static_cast<long>(m_shown.size()) - 1;
    // A move past either end stops there: from row 7 of 10, moving by 5 gives 12, clamped to 9.
    m_nSelectedRow = static_cast<int>(std::clamp(target, 0L, last));
}

void PickList::MoveHome() {
    if (!m_shown.empty()) {
        m_nSelectedRow = 0;
    }
}

void PickList::MoveEnd() {
    if (!m_shown.empty()) {
        m_nSelectedRow = static_cast<int>(m_shown.size()) - 1;
    }
}

bool PickList::SelectRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_shown.size())) {
        return false;
    }
    m_nSelectedRow = row;
    return true;
}

// Moves the view just far enough to show the selection: with 10 rows from top 0, selecting row 12
// gives top 3.
int PickList::ScrollTop(int rows) {
    rows = std::max(rows, 1);
    const int count = static_cast<int>(m_shown.size());
    if (m_nSelectedRow >= 0) {
        if (m_nSelectedRow < m_nTop) {
            m_nTop = m_nSelectedRow;
        } else if (m_nSelectedRow >= m_nTop + rows) {
            m_nTop = m_nSelectedRow - rows + 1;
        }
    }
    // Leaves no blank rows below the list while it can fill the view: 20 entries in 8 rows allow a
    // top of at most 12. A shorter list starts at 0.
    m_nTop = std::max(0, std::min(m_nTop, count - rows));
    return m_nTop;
}

std::string ExpandHome(const std::string& path) {
    // A form such as "~name/" is left as typed.
    if (path == "~" || path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') {
            return std::string(home) + path.substr(1);
        }
    }
    return path;
}

// Extends the last path component to the longest start its candidates share. "src/pi" becomes
// "src/pick/" if that folder is the one match; with "pipe.c" beside it the text stays, and both
// are listed.
PathCompletion CompletePath(const std::string& typed) {
    PathCompletion result{typed, {}};
    const std::size_t slash = typed.rfind('/');
    const std::string head =
        slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const std::string folder = head.empty() ? std::string(".") : ExpandHome(head);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened gives no candidates; an error midway keeps those already
    // found.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || (name.starts_with('.') && !prefix.starts_with('.'))) {
            continue;
        }
        std::error_code typeEc;
        result.candidates.push_back(it->is_directory(typeEc) ? name + "/" : name);
    }
    std::sort(result.candidates.begin(), result.candidates.end());
    if (result.candidates.empty()) {
        return result;
    }
    std::string common = result.candidates.front();
    for (const std::string& candidate : result.candidates) {
        std::size_t n = 0;
        while (n < common.size() && n < candidate.size() && common[n] == candidate[n]) {
            ++n;
        }
        common.resize(n);
    }
    if (common.size() > prefix.size()) {
        // The head goes back as typed, so a leading "~/" is not expanded in the result.
        result.text = head + common;
    }
    return result;
}

namespace {

// The character as drawn and its columns: one that cannot be printed is drawn as '?'.
std::pair<wchar_t, int> Printable(wchar_t c) {
    // wcwidth answers by the current locale: -1 for an unprintable character, 0 for a combining
    // one.
    const int width = ::wcwidth(c);
    if (width < 0) {
        return {L'?', 1};
    }
    return {c, width};
}

}  // namespace

int WideColumns(std::wstring_view text) {
    int columns = 0;
    for (const wchar_t c : text) {
        columns += Printable(c).second;
    }
    return columns;
}

// Returns the longest tail that fits, "def" for "abcdef" in 3 columns. It is a view into `text`,
// which must outlive it.
std::wstring_view FitEnd(std::wstring_view text, int columns) {
    std::size_t start = text.size();
    int used = 0;
    while (start > 0) {
        const int w = Printable(text[start - 1]).second;
        if (used + w > columns) {
            break;
        }
        used += w;
        --start;
    }
    return text.substr(start);
}

int TextColumns(const std::string& text) {
    return WideColumns(WideFromUtf8(text));
}

// Cuts text that is too wide and marks the cut side: "abcdef" in 4 columns gives "abc…", or "…def"
// with `keepEnd`.
std::wstring FitText(const std::string& text, int columns, bool keepEnd) {
    std::wstring wide = WideFromUtf8(text);
    for (wchar_t& c : wide) {
        c = Printable(c).first;
    }
    if (columns <= 0) {
        return std::wstring();
    }
    if (WideColumns(wide) <= columns) {
        return wide;
    }
    // Room for the text beside the one-column ellipsis.
    const int room = columns - 1;
    std::wstring kept;
    int used = 0;
    if (keepEnd) {
        for (auto it = wide.rbegin(); it != wide.rend(); ++it) {
            const int w = Printable(*it).second;
            if (used + w > room) {
                break;
            }
            used += w;
            kept.insert(kept.begin(), *it);
        }
        return L"\u2026" + kept;
    }
    for (const wchar_t c : wide) {
        const int w = Printable(c).second;
        if (used + w > room) {
            break;
        }
        used += w;
        kept += c;
    }
    return kept + L"\u2026";
}

// Empty text, a blank line and a final line break each give an empty line.
std::vector<std::wstring> WrapText(const std::string& text, int columns) {
    columns = std::max(columns, 1);
    std::vector<std::wstring> lines;
    std::wstring wide = WideFromUtf8(text);
    for (wchar_t& c : wide) {
        if (c != L'\n' && c != L'\r') {
            c = Printable(c).first;
        }
    }
    std::size_t start = 0;
    while (start <= wide.size()) {
        std::size_t end = wide.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = wide.size();
        }
        std::wstring paragraph = wide.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == L'\r') {
            paragraph.pop_back();
        }
        // Greedy filling: a line takes characters while they fit; it is broken after its
        // last blank when there is one past the indentation, else where it is full.
        do {
            int used = 0;
            std::size_t n = 0;
            while (n < paragraph.size() && used + Printable(paragraph[n]).second <= columns) {
                used += Printable(paragraph[n]).second;
                ++n;
            }
            if (n == 0 && !paragraph.empty()) {
                n = 1;  // a character wider than the line still takes a line of its own
            }
            std::size_t cut = n;
            std::size_t next = n;
            if (n < paragraph.size()) {
                const std::size_t indent = paragraph.find_first_not_of(L' ');
                // The search includes position n, the first character that did not fit: "one two
                // three" in 7 columns breaks at the blank there, giving "one two". That blank is
                // dropped.
                const std::size_t blank = paragraph.rfind(L' ', n);
                if (blank != std::wstring::npos && indent != std::wstring::npos && blank > indent) {
                    cut = blank;
                    next = blank + 1;
                }
            }
            lines.push_back(paragraph.substr(0, cut));
            // At least one character goes each time unless the paragraph is already empty, so the
            // loop ends.
            paragraph.erase(0, next);
        } while (!paragraph.empty());
        if (end == wide.size()) {
            break;
        }
        start = end + 1;
    }
    return lines;
}
