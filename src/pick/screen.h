// The terminal side of the picker: draws the list and its surroundings with ncurses,
// reads keys and mouse events, and shows the boxes that stand in for the dialog's
// message boxes, its file chooser and a question. Knows nothing of DDR files.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pick/input.h"
#include "pick/model.h"

// What the main screen shows beside the list.
struct PickView {
    std::string configLine;    // the DDR configuration file, or why there is none
    std::string firstTarget;   // empty: none given
    std::string secondTarget;  // empty: none given
    bool editingFilter = false;
};

// One thing the user did.
struct PickEvent {
    // resize: the screen must be drawn again (its size changed, or it came back after
    // the program was stopped). ended: a signal or the loss of the terminal ends the
    // program; every later event is `ended` too. paste: `text` was pasted.
    enum Kind {
        none,
        press,
        character,
        paste,
        resize,
        click,
        doubleClick,
        wheelUp,
        wheelDown,
        ended
    };
    Kind kind = none;
    PickKey key = PickKey::other;  // kind press
    wchar_t ch = 0;                // kind character: a printable character
    int row = -1;    // mouse kinds: the shown row of the list under the pointer, or -1
    int signal = 0;  // kind ended: the signal (SIGHUP when the terminal is gone)
    std::wstring text;  // kind paste: the text, without line breaks or controls
};

class PickScreen {
public:
    // Takes over the terminal of standard input and output. Started() is false when the
    // terminal cannot be driven (no usable TERM); the terminal is then left as it was.
    PickScreen();
    // Gives the terminal back as it was.
    ~PickScreen();
    PickScreen(const PickScreen&) = delete;
    PickScreen& operator=(const PickScreen&) = delete;

    bool Started() const { return m_bStarted; }

    // Draws the main screen: caption, root item, the shown entries with their radio
    // marks and the selection, the file and the targets, and a line of keys or the
    // filter being typed. Scrolls `list` so the selection is in view.
    void Draw(PickList& list, const PickView& view);

    // Rows the list had when it was last drawn.
    int ListRows() const { return m_nListRows; }

    // Waits for the next key, character, paste, mouse event or change of the terminal
    // size. A press of the left button is a click at once; a second press on the same
    // row within the double-click interval is a double-click, when the first press was
    // a click on the list too (a press that closed a box is never the first of two). Ctrl-Z and SIGTSTP stop the program
    // (the terminal given back first) and SIGCONT takes the terminal again: both come
    // out as resize.
    PickEvent NextEvent();

    // What to say about the terminal once the screen has gone (a TERM drawn as another
    // terminal), or empty.
    const std::string& Note() const { return m_strNote; }

    // Draws the main screen again; the boxes below call it when the terminal is resized.
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }

    // A box with `caption` and `text` over the screen until a key other than those that
    // scroll it (the arrows, j/k, Page Up/Down, Home/End, the wheel) is pressed or it is
    // clicked; a paste does not close it. `stop` draws it as an error.
    void ShowMessage(const std::string& caption, const std::string& text, bool stop);

    // A box with `text` (scrolled with the arrows and Page Up/Down when it is taller
    // than the screen) and `question`; true for y, false for n, Escape or q. Keys typed
    // before it was shown and pasted text do not answer it. Also false when the program
    // is to end (an `ended` event).
    bool Confirm(const std::string& caption, const std::string& text, const std::string& question);

    // A one-line prompt for a path, starting with `initial`. Tab completes the file name
    // (and lists what fits); Enter hands the text to `check`, which returns an empty
    // string to accept it or the reason it is refused, shown under the prompt. Escape
    // cancels (nullopt). Keys typed before it was shown are dropped; pasted text is
    // typed into it.
    std::optional<std::string> PromptPath(
        const std::string& caption, const std::string& initial,
        const std::function<std::string(const std::string&)>& check);

private:
    struct BoxGeometry {
        int y, x, height, width;
    };
    void RedrawBehind();
    void Suspend();
    void Resume();
    void FollowSize();
    // Turns mouse reporting (where the terminal has it) and bracketed paste on or off,
    // and what a fatal signal writes to give the terminal back.
    void Modes(bool on);
    // The next event for a box: a press it takes is never the first of a double-click.
    PickEvent BoxEvent();
    BoxGeometry DrawBox(const std::string& caption, int innerHeight, int innerWidth, int colour);
    // Draws `rows` of `lines` from `top` (kept in range) inside `box`, with marks where
    // lines are hidden; returns the largest top.
    int DrawScrolled(const std::vector<std::wstring>& lines, const BoxGeometry& box, int rows,
                     int& top);
    // Moves `top` for a key or wheel that scrolls (arrows, j/k, pages, Home/End); false
    // for any other event.
    static bool Scroll(const PickEvent& event, int rows, int maxTop, int& top);

    TerminalInput m_input;  // first: it takes the signals before the terminal library starts
    bool m_bStarted = false;
    bool m_bMouse = false;  // the terminal reports the mouse
    int m_nEndSignal = 0;   // once set, the program ends
    int m_nLastPressRow = -1;
    std::chrono::steady_clock::time_point m_lastPress;
    std::string m_strNote;
    std::string m_strRestore;  // what gives the terminal back: the modes off, rmcup, cnorm
    void* m_pScreen = nullptr;  // the SCREEN of newterm
    std::function<void()> m_redraw;
    int m_nListY = 0;     // first screen row of the list
    int m_nListRows = 0;  // rows the list has
    int m_nListTop = 0;   // shown row drawn at m_nListY
    int m_nShownCount = 0;
};
