// What the user does on the picker's terminal, read from its bytes: keys and characters
// (UTF-8), escape sequences read whole, xterm mouse reports (normal and SGR), and the
// signals that arrive meanwhile. The terminal stays in the cursor mode it was in (no
// keypad-transmit mode), so the sequences of both modes are known.
#pragma once

#include <deque>
#include <map>
#include <string>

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
        caught,     // `signal` arrived (a handler of this class caught it)
        ended,      // end of input or a read error: the terminal is gone
    };
    Kind kind = none;
    PickKey key = PickKey::other;
    wchar_t ch = 0;
    int button = 0;
    int x = 0, y = 0;  // screen cell of a mouse event, from 0
    int signal = 0;
};

class TerminalInput {
public:
    // Catches SIGWINCH, SIGCONT and SIGTSTP, and the signals that end a program
    // (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2) unless they are
    // ignored: a caught signal comes out of Next() as an event. Created before the
    // terminal library starts, so that it leaves these signals to this class.
    TerminalInput();
    // Puts the signal dispositions back as they were.
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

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

    std::deque<unsigned char> m_pending;
    std::map<std::string, PickKey> m_keys;  // sequences of the terminal's description
    bool m_bEnded = false;
    bool m_bCanSuspend = false;
};
