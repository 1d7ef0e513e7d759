#include "pick/screen.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/module.h"

#include "text/escape.h"

namespace {

constexpr char kRootCaption[] =
    "DDR \xE5\x99\xA8\xE4\xBB\xB6\xE5\x88\x97\xE8\xA1\xA8";  // DDR 器件列表

// Colour pairs.
enum : short {
    kTitle = 1,     // the caption bar
    kSelected = 2,  // the selected entry
    kBox = 3,       // a message box
    kStop = 4,      // an error box
    kHint = 5,      // the line of keys, notes
    kField = 6,     // the path being typed
};

// Draws `text` at (y, x) in at most `columns` columns.
void Put(int y, int x, const std::string& text, int columns, bool keepEnd = false) {
    // FitText limits the text by screen columns, while mvaddnwstr counts wide characters. The two
    // differ for double-width characters, so the count passed on is the size of the fitted string
    // and not `columns`.
    const std::wstring fitted = FitText(text, columns, keepEnd);
    mvaddnwstr(y, x, fitted.c_str(), static_cast<int>(fitted.size()));
}

void PutWide(int y, int x, const std::wstring& text) {
    mvaddnwstr(y, x, text.c_str(), static_cast<int>(text.size()));
}

// Fills row y from column x to the right edge with blanks in the current attributes.
void ClearRight(int y, int x) {
    for (int c = x; c < COLS; ++c) {
        mvaddch(y, c, ' ');
    }
}

// Colours are used where the terminal has them and NO_COLOR is not set.
bool g_colour = false;

// Without colours a pair becomes A_NORMAL, which marks nothing, so the selected row and the path
// field add A_REVERSE themselves to stay visible.
attr_t Colour(short pair) {
    return g_colour ? COLOR_PAIR(pair) : A_NORMAL;
}

// Mouse reporting of button presses, in the SGR form where the terminal has it.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
// Bracketed paste: the terminal marks pasted text, so that it is never taken for keys.
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

// Presses of the left button on one row closer than this are a double-click.
constexpr auto kDoubleClick = std::chrono::milliseconds(400);

// Sends an escape sequence past curses. Output still waiting in stdio goes first, because write()
// bypasses that buffer and would overtake it. Interrupted and partial writes are continued; on
// another error the rest is dropped without a report.
void WriteOut(const char* text) {
    std::fflush(stdout);
    for (std::size_t done = 0, size = std::strlen(text); done < size;) {
        const ssize_t n = ::write(1, text + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// True when the terminfo database has an entry for TERM (defined at the end of this file).
bool TerminfoHasTerm();

// A folder terminfo/ beside the program (the Linux tarball carries the common entries
// there) is searched after the system's database, so that a system without one (a
// minimal container) still draws. ncurses searches TERMINFO_DIRS in place of its own
// list, so that list (the places systems keep the database) comes first.
void AddBundledTerminfo() {
    const std::string program = platform::GetModulePath();
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const std::string bundled = program.substr(0, slash) + "/terminfo";
    struct stat status {};
    if (::stat(bundled.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    const char* dirs = std::getenv("TERMINFO_DIRS");
    const std::string searched = dirs != nullptr && *dirs != '\0'
                                     ? dirs
                                     : "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
    ::setenv("TERMINFO_DIRS", (searched + ":" + bundled).c_str(), 1);
}

// tigetstr has two failure values: null when the terminal lacks the capability, and (char*)-1 when
// the name is not a string capability. Both have to be ruled out before the pointer is used as a
// string.
bool Usable(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

}  // namespace

PickScreen::PickScreen() {
    AddBundledTerminfo();
    const char* term = std::getenv("TERM");
    const std::string termName = term != nullptr ? term : "";
    // A terminal without an entry of its own is most likely one of the many that follow
    // xterm. Whether the entry is there is asked first: a newterm that fails leaks.
    const char* drawnFor = nullptr;
    if (!TerminfoHasTerm() && termName != "dumb") {
        drawnFor = "xterm-256color";
        m_strNote = "TERM '" + termName +
                    "' is not in the terminfo database; the screen was drawn for "
                    "xterm-256color";
    }
    SCREEN* screen = newterm(const_cast<char*>(drawnFor), stdout, stdin);
    if (screen == nullptr) {
        m_strNote.clear();
    }
    if (screen == nullptr) {
        return;
    }
    // A terminal that cannot move its cursor (TERM=dumb) would show one garbled line.
    if (!Usable(tigetstr(const_cast<char*>("cup")))) {
        endwin();
        delscreen(screen);
        m_strNote.clear();
        return;
    }
    m_pScreen = screen;
    m_bStarted = true;
    raw();
    noecho();
    nonl();
    // Every draw is finished even while keys wait: they are read by m_input, not by the
    // terminal library, which would otherwise stop drawing at each pending byte.
    typeahead(-1);
    // The keys are read by m_input, which knows the sequences of both cursor modes; the
    // terminal's own are added.
    keypad(stdscr, FALSE);
    static constexpr std::pair<const char*, PickKey> kKeys[] = {
        {"kcuu1", PickKey::up},     {"kcud1", PickKey::down}, {"kpp", PickKey::pageUp},
        {"knp", PickKey::pageDown}, {"khome", PickKey::home}, {"kend", PickKey::end},
        {"ka1", PickKey::home},     {"kc1", PickKey::end},    {"kent", PickKey::enter},
    };
    for (const auto& [name, key] : kKeys) {
        m_input.AddKey(tigetstr(const_cast<char*>(name)), key);
    }
    curs_set(0);
    m_bMouse = Usable(tigetstr(const_cast<char*>("kmous")));
    m_strRestore = std::string(m_bMouse ? kMouseOff : "") + kPasteOff;
    for (const char* name : {"cnorm", "rmcup"}) {
        if (const char* capability = tigetstr(const_cast<char*>(name)); Usable(capability)) {
            m_strRestore += capability;
        }
    }
    const char* noColor = std::getenv("NO_COLOR");
    g_colour = has_colors() && (noColor == nullptr || *noColor == '\0');
    if (g_colour) {
        start_color();
        use_default_colors();
        init_pair(kTitle, COLOR_BLACK, COLOR_CYAN);
        init_pair(kSelected, COLOR_WHITE, COLOR_BLUE);
        init_pair(kBox, COLOR_BLACK, COLOR_WHITE);
        init_pair(kStop, COLOR_WHITE, COLOR_RED);
        init_pair(kHint, COLOR_CYAN, -1);
        init_pair(kField, COLOR_WHITE, COLOR_BLUE);
    }
    refresh();
    Modes(true);
}

PickScreen::~PickScreen() {
    if (m_bStarted) {
        Modes(false);
        endwin();
        delscreen(static_cast<SCREEN*>(m_pScreen));
    }
}

void PickScreen::Modes(bool on) {
    if (m_bMouse) {
        WriteOut(on ? kMouseOn : kMouseOff);
    }
    WriteOut(on ? kPasteOn : kPasteOff);
    m_input.SetRestore(on ? m_strRestore : std::string());
}

PickEvent PickScreen::BoxEvent() {
    PickEvent event = NextEvent();
    m_nLastPressRow = -1;
    return event;
}

// Brings LINES and COLS in line with the real window after SIGWINCH or a stop. If the ioctl fails
// or reports a zero dimension, the previous size stays in force.
void PickScreen::FollowSize() {
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
    }
}

void PickScreen::Suspend() {
    Modes(false);
    endwin();
    m_input.StopSelf();
    Resume();
}

void PickScreen::Resume() {
    // Whoever had the terminal meanwhile may have changed its modes and its screen:
    // the modes, the alternate screen, the hidden cursor and the mouse are set again and
    // everything is drawn anew.
    endwin();
    FollowSize();
    clearok(curscr, TRUE);
    refresh();
    Modes(true);
}

void PickScreen::Draw(PickList& list, const PickView& view) {
    erase();
    const int height = LINES, width = COLS;
    // Lines around the list, dropped from the first when the terminal is too low to
    // show at least one entry with all of them.
    bool showTitle = true, showRule = true, showKeys = true, showTargets = true;
    auto fixed = [&] {
        return 1 /* root */ + 1 /* file */ + (showTitle ? 1 : 0) + (showRule ? 1 : 0) +
               (showKeys ? 1 : 0) + (showTargets ? 2 : 0);
    };
    for (bool* line : {&showTitle, &showRule, &showTargets, &showKeys}) {
        if (height - fixed() >= 1) {
            break;
        }
        *line = false;
    }
    int y = 0;
    if (showTitle) {
        attrset(Colour(kTitle) | A_BOLD);
        ClearRight(0, 0);
        Put(0, 1, "brantel pick: choose a DDR set-up", width - 1);
        const std::string keys = "? keys";
        if (width > 40) {
            Put(0, width - 1 - TextColumns(keys), keys, TextColumns(keys));
        }
        attrset(A_NORMAL);
        ++y;
    }
    m_nListY = y + 1;
    m_nListRows = std::max(0, height - fixed());
    const std::vector<int>& shown = list.Shown();
    m_nShownCount = static_cast<int>(shown.size());
    attrset(A_BOLD);
    Put(y, 0, kRootCaption, width);
    attrset(A_NORMAL);
    // How many entries the filter shows, of how many.
    const std::string count = std::to_string(m_nShownCount) + "/" +
                              std::to_string(list.Entries().size());
    const int countX = width - 1 - TextColumns(count);
    if (countX > TextColumns(kRootCaption) + 1) {
        attrset(Colour(kHint));
        Put(y, countX, count, TextColumns(count));
        attrset(A_NORMAL);
    }
    ++y;

    m_nListTop = list.ScrollTop(std::max(m_nListRows, 1));
    int cursorY = -1;  // the hidden cursor sits on the selected entry, for screen readers
    for (int row = 0; row < m_nListRows; ++row) {
        const int r = m_nListTop + row;
        if (r >= m_nShownCount) {
            break;
        }
        const PickEntry& entry = list.Entries()[static_cast<std::size_t>(shown[static_cast<std::size_t>(r)])];
        const bool selected = r == list.SelectedRow();
        if (selected) {
            cursorY = y + row;
        }
        // The one mark: on the selected entry, the one Enter writes.
        const std::string mark = selected ? "(\u2022) " : "( ) ";
        if (selected) {
            attrset(Colour(kSelected) | A_BOLD | (g_colour ? A_NORMAL : A_REVERSE));
            ClearRight(y + row, 0);
        }
        // The last column is kept for the marks of rows hidden above and below.
        Put(y + row, 2, entry.label + " " + mark + entry.name, width - 3);
        attrset(A_NORMAL);
    }
    if (m_nShownCount == 0 && m_nListRows > 0) {
        attrset(Colour(kHint));
        if (list.Entries().empty()) {
            Put(y, 2, "(no set-up with a name)", width - 2);
        } else {
            Put(y, 2, "(no name contains the filter)", width - 2);
        }
        attrset(A_NORMAL);
    }
    // A mark at the right edge when rows are hidden above or below.
    if (m_nListRows > 0 && width > 4) {
        attrset(Colour(kHint));
        if (m_nListTop > 0) {
            mvaddwstr(y, width - 1, L"\u2191");
        }
        if (m_nListTop + m_nListRows < m_nShownCount) {
            mvaddwstr(y + m_nListRows - 1, width - 1, L"\u2193");
        }
        attrset(A_NORMAL);
    }
    y += m_nListRows;

    if (showRule) {
        attrset(Colour(kHint));
        mvhline(y, 0, ACS_HLINE, width);
        attrset(A_NORMAL);
        ++y;
    }
    // A narrow terminal gets short labels; a value that does not fit loses its note
    // (the byte offset) first, then the start of its path, so the file name stays.
    const bool narrow = width < 40;
    const auto field = [&](const std::string& label, const std::string& shortLabel,
                           const std::string& value, const std::string& note) {
        const std::string& labelShown = narrow ? shortLabel : label;
        attrset(A_BOLD);
        Put(y, 0, labelShown, width);
        attrset(A_NORMAL);
        const int x = TextColumns(labelShown) + 1;
        if (x < width) {
            const bool fits = TextColumns(value + note) <= width - x;
            Put(y, x, fits ? value + note : value, width - x, true);
        }
        ++y;
    };
    field("Config File:", "File:", view.configLine, std::string());
    if (showTargets) {
        field(
            "First:      ", "First:", view.firstTarget.empty() ? "(none given)" : view.firstTarget,
            view.firstTarget.empty() ? "" : "  (byte 16)");
        field("Second:     ", "Second:",
              view.secondTarget.empty() ? "(none given)" : view.secondTarget,
              view.secondTarget.empty() ? "" : "  (byte 3840)");
    }
    if (showKeys) {
        if (view.editingFilter) {
            attrset(A_BOLD);
            Put(y, 0, "Filter: ", width);
            attrset(A_NORMAL);
            const int x = 8;
            const int room = width - x - 1;
            // The end of a long filter stays in view, with the cursor after it; only
            // that end is looked at, so a long filter costs no more than a short one.
            const std::wstring filter(FitEnd(list.Filter(), std::max(room, 0)));
            if (room > 0) {
                PutWide(y, x, filter);
                attrset(A_REVERSE);
                addch(' ');
                attrset(A_NORMAL);
            }
            const int keysX = x + WideColumns(filter) + 3;
            attrset(Colour(kHint));
            if (keysX < width) {
                Put(y, keysX, "Enter keep  Esc clear", width - keysX);
            }
            attrset(A_NORMAL);
        } else {
            attrset(Colour(kHint));
            std::string keys = "Enter write  / filter  o open  ? keys  q quit";
            if (!list.Filter().empty()) {
                // As much of the filter's start as the line can show.
                const std::wstring_view filter = list.Filter();
                keys = "Filter: " +
                       Utf8FromWide(filter.substr(0, std::min<std::size_t>(filter.size(),
                                                                           static_cast<std::size_t>(width)))) +
                       "  |  Esc clear  " + keys;
            }
            Put(y, 0, keys, width);
            attrset(A_NORMAL);
        }
        ++y;
    }
    if (cursorY >= 0) {
        move(cursorY, 2);
    }
    refresh();
}

PickEvent PickScreen::NextEvent() {
    PickEvent result;
    if (m_nEndSignal != 0) {
        result.kind = PickEvent::ended;
        result.signal = m_nEndSignal;
        return result;
    }
    const TerminalEvent event = m_input.Next();
    switch (event.kind) {
        case TerminalEvent::none:
            return result;
        case TerminalEvent::ended:
            m_nEndSignal = SIGHUP;
            return NextEvent();
        case TerminalEvent::caught:
            if (event.signal == SIGWINCH) {
                FollowSize();
            } else if (event.signal == SIGCONT) {
                Resume();
            } else if (event.signal == SIGTSTP) {
                Suspend();
            } else {
                m_nEndSignal = event.signal;
                return NextEvent();
            }
            result.kind = PickEvent::resize;
            return result;
        case TerminalEvent::press:
            if (event.key == PickKey::suspend) {
                if (m_input.CanSuspend()) {
                    Suspend();
                    result.kind = PickEvent::resize;
                }
                return result;
            }
            result.kind = PickEvent::press;
            result.key = event.key;
            return result;
        case TerminalEvent::character:
            result.kind = PickEvent::character;
            result.ch = event.ch;
            return result;
        case TerminalEvent::paste:
            result.kind = PickEvent::paste;
            result.text = event.text;
            return result;
        case TerminalEvent::mouse:
            break;
    }
    const int row = event.y - m_nListY;
    if (row >= 0 && row < m_nListRows && m_nListTop + row < m_nShownCount) {
        result.row = m_nListTop + row;
    }
    if (event.button == 64) {
        result.kind = PickEvent::wheelUp;
    } else if (event.button == 65) {
        result.kind = PickEvent::wheelDown;
    } else if (event.button == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (result.row >= 0 && result.row == m_nLastPressRow && now - m_lastPress < kDoubleClick) {
            result.kind = PickEvent::doubleClick;
            m_nLastPressRow = -1;
        } else {
            result.kind = PickEvent::click;
            m_nLastPressRow = result.row;
            m_lastPress = now;
        }
    }
    return result;
}

// Repaints the frame under a box through the callback PickRun registers. This also refreshes the
// list geometry and removes traces of a box that was larger in the previous pass; without a
// callback the background is simply blank.
void PickScreen::RedrawBehind() {
    if (m_redraw) {
        m_redraw();
    } else {
        erase();
    }
}

// Draws a centred frame and returns where it landed. The inner size grows by a border and a blank
// column on either side, and by two border rows: 72 columns inside make 76, placed at x 2 of 80.
// The result is cut to the screen, so callers must lay out from the returned size and not from
// what they asked for. The box colour stays active for their text until they reset it.
PickScreen::BoxGeometry PickScreen::DrawBox(const std::string& caption, int innerHeight,
                                            int innerWidth, int colour) {
    BoxGeometry box{};
    box.width = std::min(COLS, innerWidth + 4);
    box.height = std::min(LINES, innerHeight + 2);
    box.y = std::max(0, (LINES - box.height) / 2);
    box.x = std::max(0, (COLS - box.width) / 2);
    attrset(Colour(static_cast<short>(colour)));
    for (int r = 0; r < box.height; ++r) {
        for (int c = 0; c < box.width; ++c) {
            mvaddch(box.y + r, box.x + c, ' ');
        }
    }
    if (box.height >= 2 && box.width >= 2) {
        mvaddch(box.y, box.x, ACS_ULCORNER);
        mvhline(box.y, box.x + 1, ACS_HLINE, box.width - 2);
        mvaddch(box.y, box.x + box.width - 1, ACS_URCORNER);
        mvvline(box.y + 1, box.x, ACS_VLINE, box.height - 2);
        mvvline(box.y + 1, box.x + box.width - 1, ACS_VLINE, box.height - 2);
        mvaddch(box.y + box.height - 1, box.x, ACS_LLCORNER);
        mvhline(box.y + box.height - 1, box.x + 1, ACS_HLINE, box.width - 2);
        mvaddch(box.y + box.height - 1, box.x + box.width - 1, ACS_LRCORNER);
    }
    if (!caption.empty() && box.width > 6) {
        attron(A_BOLD);
        Put(box.y, box.x + 2, " " + caption + " ", box.width - 4);
        attroff(A_BOLD);
    }
    return box;
}

// Shows `rows` lines starting at `top` and corrects `top` in the caller, so Scroll may overshoot
// freely. With 20 lines and 8 rows the largest top is 12, and a top of 15 is pulled back to it.
// That maximum is returned for the End key.
int PickScreen::DrawScrolled(const std::vector<std::wstring>& lines, const BoxGeometry& box,
                             int rows, int& top) {
    const int count = static_cast<int>(lines.size());
    const int maxTop = std::max(0, count - rows);
    top = std::clamp(top, 0, maxTop);
    for (int r = 0; r < rows && top + r < count; ++r) {
        PutWide(box.y + 1 + r, box.x + 2, lines[static_cast<std::size_t>(top + r)]);
    }
    // Marks in the right margin where lines are hidden above and below.
    if (rows > 0 && top > 0) {
        mvaddwstr(box.y + 1, box.x + box.width - 2, L"\u2191");
    }
    if (rows > 0 && top < maxTop) {
        mvaddwstr(box.y + rows, box.x + box.width - 2, L"\u2193");
    }
    return maxTop;
}

// Returns whether the event was a scrolling one, even if the text cannot move any further.
// ShowMessage depends on this: an arrow key at the end of the text must not close the box. A page
// is one line less than the visible rows, so one line carries over.
bool PickScreen::Scroll(const PickEvent& event, int rows, int maxTop, int& top) {
    const int page = std::max(1, rows - 1);
    if (event.kind == PickEvent::wheelUp || event.kind == PickEvent::wheelDown) {
        top += event.kind == PickEvent::wheelUp ? -3 : 3;
        return true;
    }
    if (event.kind == PickEvent::character && (event.ch == L'j' || event.ch == L'k')) {
        top += event.ch == L'j' ? 1 : -1;
        return true;
    }
    if (event.kind != PickEvent::press) {
        return false;
    }
    switch (event.key) {
        case PickKey::up:
            --top;
            return true;
        case PickKey::down:
            ++top;
            return true;
        case PickKey::pageUp:
            top -= page;
            return true;
        case PickKey::pageDown:
            top += page;
            return true;
        case PickKey::home:
            top = 0;
            return true;
        case PickKey::end:
            top = maxTop;
            return true;
        default:
            return false;
    }
}

void PickScreen::ShowMessage(const std::string& caption, const std::string& text, bool stop) {
    std::string body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) {
        body.pop_back();
    }
    const std::string button = "[ OK ]";
    int top = 0;
    for (;;) {
        RedrawBehind();
        const int maxInner = std::max(1, COLS - 4);
        int inner = std::max(30, TextColumns(caption) + 2);
        for (const std::wstring& line : WrapText(body, maxInner)) {
            inner = std::max(inner, WideColumns(line));
        }
        inner = std::min(maxInner, inner);
        const std::vector<std::wstring> lines = WrapText(body, inner);
        const int colour = stop ? kStop : kBox;
        const BoxGeometry box = DrawBox(caption, static_cast<int>(lines.size()) + 2, inner, colour);
        // Rows inside the border: the text, a blank row, the button.
        const int rows = std::max(0, box.height - 4);
        const int maxTop = DrawScrolled(lines, box, rows, top);
        if (box.height >= 3) {
            attron(A_REVERSE);
            Put(box.y + box.height - 2, box.x + (box.width - TextColumns(button)) / 2, button,
                box.width - 2);
            attroff(A_REVERSE);
            move(box.y + box.height - 2, box.x + (box.width - TextColumns(button)) / 2);
        }
        attrset(A_NORMAL);
        refresh();
        const PickEvent event = BoxEvent();
        if (event.kind == PickEvent::resize || event.kind == PickEvent::none ||
            event.kind == PickEvent::paste || Scroll(event, rows, maxTop, top)) {
            continue;
        }
        return;
    }
}

bool PickScreen::Confirm(const std::string& caption, const std::string& text,
                         const std::string& question) {
    int top = 0;
    m_input.DropTypeAhead();
    for (;;) {
        RedrawBehind();
        const int inner = std::max(1, std::min(COLS - 4, 72));
        const std::vector<std::wstring> lines = WrapText(text, inner);
        const std::vector<std::wstring> asked = WrapText(question, inner);
        const int wanted = static_cast<int>(lines.size() + asked.size()) + 1;
        const BoxGeometry box = DrawBox(caption, wanted, inner, kBox);
        // Rows inside the border: the text, a blank row, the question at the bottom.
        const int inside = std::max(0, box.height - 2);
        const int questionRows = std::min(inside, static_cast<int>(asked.size()));
        const int textRows = std::max(0, inside - questionRows - 1);
        const int maxTop = DrawScrolled(lines, box, textRows, top);
        attron(A_BOLD);
        for (int r = 0; r < questionRows; ++r) {
            PutWide(box.y + box.height - 1 - questionRows + r, box.x + 2,
                    asked[static_cast<std::size_t>(r)]);
        }
        attrset(A_NORMAL);
        if (questionRows > 0) {
            move(box.y + box.height - 1 - questionRows, box.x + 2);
        }
        refresh();
        const PickEvent event = BoxEvent();
        if (event.kind == PickEvent::ended) {
            return false;
        }
        if (Scroll(event, textRows, maxTop, top)) {
            continue;
        }
        if (event.kind == PickEvent::character) {
            if (event.ch == L'y' || event.ch == L'Y') {
                return true;
            }
            if (event.ch == L'n' || event.ch == L'N' || event.ch == L'q') {
                return false;
            }
        } else if (event.kind == PickEvent::press &&
                   (event.key == PickKey::escape || event.key == PickKey::interrupt)) {
            return false;
        }
    }
}

std::optional<std::string> PickScreen::PromptPath(
    const std::string& caption, const std::string& initial,
    const std::function<std::string(const std::string&)>& check) {
    std::wstring text = WideFromUtf8(initial);
    std::string note;  // a refusal or the names that fit, under the field
    const auto utf8 = [](const std::wstring& wide) { return Utf8FromWide(wide); };
    curs_set(1);
    m_input.DropTypeAhead();
    for (;;) {
        RedrawBehind();
        const int inner = std::max(1, std::min(COLS - 4, 72));
        const std::vector<std::wstring> noteLines =
            note.empty() ? std::vector<std::wstring>() : WrapText(note, inner);
        const int noteRows = std::min(static_cast<int>(noteLines.size()), std::max(0, LINES - 8));
        const BoxGeometry box = DrawBox(caption, 3 + noteRows, inner, kBox);
        Put(box.y + 1, box.x + 2, "Tab completes, Enter opens, Esc cancels", inner);
        for (int r = 0; r < noteRows && box.y + 3 + r < box.y + box.height - 1; ++r) {
            PutWide(box.y + 3 + r, box.x + 2, noteLines[static_cast<std::size_t>(r)]);
        }
        // The field: the end of the text stays in view, the cursor after it.
        const int fieldY = box.y + 2;
        attrset(Colour(kField) | (g_colour ? A_NORMAL : A_REVERSE));
        for (int c = 0; c < inner; ++c) {
            mvaddch(fieldY, box.x + 2 + c, ' ');
        }
        const std::wstring fitted =
            FitText(EscapeControlBytes(utf8(text)).str(), inner - 1, true);
        PutWide(fieldY, box.x + 2, fitted);
        attrset(A_NORMAL);
        move(fieldY, box.x + 2 + WideColumns(fitted));
        refresh();
        const PickEvent event = BoxEvent();
        if (event.kind == PickEvent::ended) {
            curs_set(0);
            return std::nullopt;
        }
        if (event.kind == PickEvent::character || event.kind == PickEvent::paste) {
            text += event.kind == PickEvent::paste ? event.text : std::wstring(1, event.ch);
            note.clear();
            continue;
        }
        if (event.kind != PickEvent::press) {
            continue;
        }
        if (event.key == PickKey::escape || event.key == PickKey::interrupt) {
            curs_set(0);
            return std::nullopt;
        }
        if (event.key == PickKey::backspace) {
            if (!text.empty()) {
                text.pop_back();
            }
            note.clear();
        } else if (event.key == PickKey::clearLine) {
            text.clear();
            note.clear();
        } else if (event.key == PickKey::tab) {
            const PathCompletion completion = CompletePath(utf8(text));
            text = WideFromUtf8(completion.text);
            if (completion.candidates.empty()) {
                note = "No file name fits.";
            } else if (completion.candidates.size() == 1) {
                note.clear();
            } else {
                note.clear();
                for (const std::string& candidate : completion.candidates) {
                    note += (note.empty() ? "" : "  ") + Shown(candidate).str();
                }
            }
        } else if (event.key == PickKey::enter) {
            const std::string path = utf8(text);
            note = check(path);
            if (note.empty()) {
                curs_set(0);
                return path;
            }
        }
    }
}

// term.h comes last: its capability macros (columns, lines, ...) would rename the code
// above.
#include <term.h>

namespace {

// Looks TERM up without starting curses. Passing &found makes setupterm return on failure instead
// of printing a message and exiting. This must run before newterm, because it deletes the current
// terminal entry, which would by then belong to the screen.
bool TerminfoHasTerm() {
    int found = 0;
    const bool known = setupterm(nullptr, 1, &found) == OK;
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
    // Only a result of 0, no such entry, counts as missing. Other failures, such as -1 for a
    // database that cannot be found, count as present, so the constructor does not switch to
    // xterm-256color and newterm decides for itself.
    return known || found != 0;
}

}  // namespace
