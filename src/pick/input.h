// What the user does on the picker's terminal, read from its bytes: keys and characters
// (UTF-8), escape sequences read whole, xterm mouse reports (normal and SGR), bracketed
// pastes (text, never keys), and the signals that arrive meanwhile. The terminal stays in the cursor mode it was in (no
// keypad-transmit mode), so the sequences of both modes are known.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

// The keys the picker reacts to, whatever the terminal sends for them.
enum class PickKey {
    other,
    up,    // also Ctrl-P
    down,  // also Ctrl-N
    pageUp,
    pageDown,
    home,
    end,
    enter,
    escape,  // a lone Escape: never the start of a longer sequence
    backspace,
    tab,
    interrupt,  // Ctrl-C
    clearLine,  // Ctrl-U
    suspend,    // Ctrl-Z
};

// One thing read from the terminal.
struct TerminalEvent {
    enum Kind {
        none,       // nothing the picker reacts to (an unknown sequence, read whole)
        press,      // `key`
        character,  // `ch`, a printable character
        mouse,      // a button pressed (`button` 0 the left one, 64/65 the wheel) at `x`, `y`
        paste,      // `text` pasted (bracketed paste), without line breaks and controls
        caught,     // `signal` arrived (a handler of this class caught it)
        ended,      // end of input or a read error: the terminal is gone
    };
    Kind kind = none;
    PickKey key = PickKey::other;
    wchar_t ch = 0;
    int button = 0;
    int x = 0, y = 0;  // screen cell of a mouse event, from 0
    int signal = 0;
    std::wstring text;
};

class TerminalInput {
public:
    // Catches SIGWINCH, SIGCONT and SIGTSTP, and every signal whose default action ends
    // the program unless it is ignored: a caught signal comes out of Next() as an event.
    // A signal of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS),
    // after which the program cannot go on, writes the bytes of SetRestore and puts the
    // terminal modes back as they were at construction, then ends the program by that
    // signal as its default would. Created before the terminal library starts, so that
    // it leaves these signals to this class.
    //
    // A lone Escape is told from the start of a sequence by waiting for the next byte:
    // ESCDELAY milliseconds when that is set to a number (as terminal programs read it),
    // else kDefaultEscapeDelayMs, long enough for the bytes of one key over a slow link.
    TerminalInput();
    // Puts the signal dispositions back as they were.
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    static constexpr int kDefaultEscapeDelayMs = 500;

    // What the fatal signals write to the terminal before the program ends: the
    // sequences that give the terminal back (leave the alternate screen, show the
    // cursor, end mouse reporting and bracketed paste). Empty: nothing.
    void SetRestore(std::string_view bytes);

    // Drops what was typed and not read yet, so that a question or a prompt is answered
    // only by keys pressed once it is shown (a signal that arrived is kept).
    void DropTypeAhead();

    int EscapeDelayMs() const { return m_nEscapeDelayMs; }

    // Also reads `sequence` (a key string of the terminal's description) as `key`.
    void AddKey(const char* sequence, PickKey key);

    // Waits for the next event. Once the input has ended every call returns `ended`.
    TerminalEvent Next();

    // True when Ctrl-Z may stop the program: SIGTSTP was not ignored when it started.
    bool CanSuspend() const { return m_bCanSuspend; }

    // Stops the process group with SIGTSTP as a shell's job and returns once it has been
    // continued.
    void StopSelf();

private:
    int Byte(int waitMs);
    void PushBack(int byte) { m_pending.push_front(static_cast<unsigned char>(byte)); }
    TerminalEvent Escape();
    TerminalEvent ControlSequence(std::string& sequence);
    TerminalEvent Known(const std::string& sequence) const;
    TerminalEvent Character(int first);
    TerminalEvent Paste();

    std::deque<unsigned char> m_pending;
    std::map<std::string, PickKey> m_keys;  // sequences of the terminal's description
    bool m_bEnded = false;
    bool m_bCanSuspend = false;
    int m_nEscapeDelayMs = kDefaultEscapeDelayMs;
};
