#include "pick/input.h"

#include "pick/model.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The signals whose default action stops or continues the program, or changes the
// screen: the picker follows them.
constexpr int kScreenSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

// Signals of a fault in the program itself: it cannot go on after them.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};

// True for a signal whose default action is to go on (or to stop) rather than to end the
// program.
bool DefaultKeepsRunning(int signal) {
    switch (signal) {
        case SIGCHLD:
        case SIGCONT:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGURG:
        case SIGWINCH:
            return true;
        default:
            return false;
    }
}

bool IsFault(int signal) {
    return std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal) !=
           std::end(kFaultSignals);
}

// The signal handler writes the signal's number into this pipe; Next() reads it.
int g_signalPipe[2] = {-1, -1};

struct SavedAction {
    struct sigaction action;
    bool caught;
};
SavedAction g_saved[NSIG];

// What a fault signal gives back before the program ends (SetRestore), and the terminal
// modes from before the terminal library started.
char g_restore[256];
std::size_t g_restoreSize = 0;
termios g_modes;
bool g_haveModes = false;

extern "C" void OnSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// A fault: the terminal is given back with what is safe in a signal handler, then the
// signal (its action reset to the default by SA_RESETHAND) ends the program.
extern "C" void OnFault(int signal) {
    for (std::size_t done = 0; done < g_restoreSize;) {
        const ssize_t n = ::write(1, g_restore + done, g_restoreSize - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (g_haveModes) {
        ::tcsetattr(0, TCSANOW, &g_modes);
    }
    ::raise(signal);
}

void Catch(int signal) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (IsFault(signal)) {
        action.sa_handler = OnFault;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
    } else {
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
    }
    ::sigaction(signal, &action, nullptr);
}

// The wait for the byte after an Escape: ESCDELAY when it is a number of milliseconds.
int EscapeDelayFromEnvironment() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') {
        return TerminalInput::kDefaultEscapeDelayMs;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < 0) {
        return TerminalInput::kDefaultEscapeDelayMs;
    }
    return static_cast<int>(std::min(value, 60000L));
}

// A byte that ends a control sequence (ECMA-48's final bytes).
bool IsFinal(int byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

TerminalEvent KeyEvent(PickKey key) {
    TerminalEvent event;
    event.kind = TerminalEvent::press;
    event.key = key;
    return event;
}

// The key of a control byte; `other` for one the picker does not use.
PickKey ControlKey(int byte) {
    switch (byte) {
        case '\r':
        case '\n':
            return PickKey::enter;
        case '\t':
            return PickKey::tab;
        case 8:
        case 127:
            return PickKey::backspace;
        case 3:
            return PickKey::interrupt;
        case 14:
            return PickKey::down;
        case 16:
            return PickKey::up;
        case 21:
            return PickKey::clearLine;
        case 26:
            return PickKey::suspend;
        default:
            return PickKey::other;
    }
}

}  // namespace

TerminalInput::TerminalInput() : m_nEscapeDelayMs(EscapeDelayFromEnvironment()) {
    g_haveModes = ::tcgetattr(0, &g_modes) == 0;
    if (::pipe(g_signalPipe) == 0) {
        for (const int fd : g_signalPipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal = 1; signal < NSIG; ++signal) {
        SavedAction& saved = g_saved[signal];
        saved.caught = false;
        const bool screen = std::find(std::begin(kScreenSignals), std::end(kScreenSignals),
                                      signal) != std::end(kScreenSignals);
        if ((!screen && DefaultKeepsRunning(signal)) || signal == SIGKILL ||
            (signal > 31 && signal < SIGRTMIN)) {
            continue;  // not ours to follow, or kept by the C library for itself
        }
        if (::sigaction(signal, nullptr, &saved.action) != 0) {
            continue;
        }
        // An ignored signal stays ignored (nohup, a shell without job control, SIGXFSZ
        // for a write that is to fail instead); a handler another part of the program set
        // stays too. The size and continuation of the terminal are always followed.
        const bool ignored = saved.action.sa_handler == SIG_IGN;
        const bool handled = (saved.action.sa_flags & SA_SIGINFO) != 0 ||
                             (saved.action.sa_handler != SIG_DFL && !ignored);
        if (handled || (ignored && signal != SIGWINCH && signal != SIGCONT)) {
            continue;
        }
        Catch(signal);
        saved.caught = true;
        sigaddset(&caught, signal);
        if (signal == SIGTSTP) {
            m_bCanSuspend = true;
        }
    }
    // A signal blocked by the caller would never arrive.
    ::sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

TerminalInput::~TerminalInput() {
    g_restoreSize = 0;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (g_saved[signal].caught) {
            ::sigaction(signal, &g_saved[signal].action, nullptr);
            g_saved[signal].caught = false;
        }
    }
    for (int& fd : g_signalPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
}

void TerminalInput::SetRestore(std::string_view bytes) {
    g_restoreSize = 0;
    const std::size_t size = std::min(bytes.size(), sizeof g_restore);
    std::copy_n(bytes.data(), size, g_restore);
    g_restoreSize = size;
}

void TerminalInput::DropTypeAhead() {
    m_pending.clear();
    ::tcflush(0, TCIFLUSH);
}

void TerminalInput::AddKey(const char* sequence, PickKey key) {
    if (sequence != nullptr && sequence != reinterpret_cast<const char*>(-1) &&
        sequence[0] == '\x1b' && sequence[1] != '\0') {
        m_keys.emplace(sequence, key);
    }
}

void TerminalInput::StopSelf() {
    struct sigaction ours {};
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGTSTP, &plain, &ours);
    // The whole process group is the shell's job: a wrapper script stops with it.
    ::kill(0, SIGTSTP);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

// The next byte of input, waiting at most `waitMs` (-1: for ever) when none is read
// yet: -1 when none came in time, -2 when the input has ended.
int TerminalInput::Byte(int waitMs) {
    if (!m_pending.empty()) {
        const int byte = m_pending.front();
        m_pending.pop_front();
        return byte;
    }
    if (m_bEnded) {
        return -2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int timeout = -1;
        if (waitMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        pollfd fd{0, POLLIN, 0};
        const int ready = ::poll(&fd, 1, timeout);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return -1;
        }
        unsigned char buffer[256];
        const ssize_t n = ready < 0 ? -1 : ::read(0, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            m_bEnded = true;
            return -2;
        }
        m_pending.insert(m_pending.end(), buffer, buffer + n);
        const int byte = m_pending.front();
        m_pending.pop_front();
        return byte;
    }
}

TerminalEvent TerminalInput::Next() {
    for (;;) {
        unsigned char signal = 0;
        if (g_signalPipe[0] >= 0 && ::read(g_signalPipe[0], &signal, 1) == 1) {
            TerminalEvent event;
            event.kind = TerminalEvent::caught;
            event.signal = signal;
            return event;
        }
        if (m_pending.empty() && !m_bEnded) {
            // Wait for a byte or a signal, whichever comes first.
            pollfd fds[2] = {{0, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
            const int ready = ::poll(fds, g_signalPipe[0] >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno != EINTR) {
                m_bEnded = true;
            }
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0 || fds[0].revents == 0) {
                continue;
            }
        }
        const int byte = Byte(0);
        if (byte == -2) {
            TerminalEvent event;
            event.kind = TerminalEvent::ended;
            return event;
        }
        if (byte < 0) {
            continue;
        }
        TerminalEvent event;
        if (byte == 0x1B) {
            event = Escape();
        } else if (byte < 0x20 || byte == 0x7F) {
            const PickKey key = ControlKey(byte);
            if (key != PickKey::other) {
                event = KeyEvent(key);
            }
        } else {
            event = Character(byte);
        }
        if (event.kind != TerminalEvent::none) {
            return event;
        }
    }
}

// After an Escape: a lone Escape, or a whole sequence (a key, a mouse report, or
// something unknown that is read to its end and ignored).
TerminalEvent TerminalInput::Escape() {
    const int next = Byte(m_nEscapeDelayMs);
    if (next < 0) {
        return KeyEvent(PickKey::escape);
    }
    if (next == 0x1B) {
        // Two Escapes typed quickly: the first stands alone.
        PushBack(next);
        return KeyEvent(PickKey::escape);
    }
    std::string sequence = "\x1b" + std::string(1, static_cast<char>(next));
    if (next == '[') {
        return ControlSequence(sequence);
    }
    if (next == 'O') {
        const int final = Byte(m_nEscapeDelayMs);
        if (final < 0x20) {
            if (final >= 0) {
                PushBack(final);
            }
            return TerminalEvent{};
        }
        sequence += static_cast<char>(final);
        return Known(sequence);
    }
    if (next == ']' || next == 'P' || next == '_' || next == '^' || next == 'X') {
        // A string the terminal sends (a report): up to BEL or ESC backslash.
        for (int previous = 0;;) {
            const int byte = Byte(m_nEscapeDelayMs);
            if (byte < 0 || byte == 7 || (previous == 0x1B && byte == '\\')) {
                return TerminalEvent{};
            }
            previous = byte;
        }
    }
    if (next < 0x20 || next == 0x7F) {
        // Alt with a control key.
        return TerminalEvent{};
    }
    // Alt with a character: the character is read whole and ignored.
    Character(next);
    return TerminalEvent{};
}

// ESC [ read: parameters and intermediates up to the final byte.
TerminalEvent TerminalInput::ControlSequence(std::string& sequence) {
    const int first = Byte(m_nEscapeDelayMs);
    if (first == 'M') {
        // A mouse report: button, column and row, each plus 32.
        int bytes[3];
        for (int& b : bytes) {
            b = Byte(m_nEscapeDelayMs);
            if (b < 32) {
                return TerminalEvent{};
            }
        }
        TerminalEvent event;
        const int button = bytes[0] - 32;
        if ((button & 3) == 3 || (button & 32) != 0) {
            return event;  // a release or a motion
        }
        if (bytes[1] < 33 || bytes[2] < 33) {
            return event;  // no cell: the cells count from 1
        }
        event.kind = TerminalEvent::mouse;
        event.button = button & ~(4 | 8 | 16);
        event.x = bytes[1] - 33;
        event.y = bytes[2] - 33;
        return event;
    }
    for (int byte = first;; byte = Byte(m_nEscapeDelayMs)) {
        if (byte < 0) {
            return TerminalEvent{};
        }
        if (byte < 0x20 || byte > 0x7E) {
            // Not part of a sequence: the sequence was cut off; the byte is input.
            PushBack(byte);
            return TerminalEvent{};
        }
        sequence += static_cast<char>(byte);
        if (IsFinal(byte)) {
            break;
        }
    }
    if (sequence == "\x1b[200~") {
        return Paste();
    }
    if (sequence.size() > 3 && sequence[2] == '<') {
        // SGR mouse: ESC [ < button ; column ; row, M for a press, m for a release.
        int button = 0, column = 0, row = 0;
        char final = 0;
        if (std::sscanf(sequence.c_str() + 3, "%d;%d;%d%c", &button, &column, &row, &final) != 4 ||
            final != 'M' || (button & 32) != 0 || column < 1 || row < 1) {
            return TerminalEvent{};  // a release, a motion, or no cell (they count from 1)
        }
        TerminalEvent event;
        event.kind = TerminalEvent::mouse;
        event.button = button & ~(4 | 8 | 16);
        event.x = column - 1;
        event.y = row - 1;
        return event;
    }
    return Known(sequence);
}

// A whole sequence as a key: the sequences of the usual terminals in both cursor modes,
// then those of the terminal's description; none for any other (a modified key).
TerminalEvent TerminalInput::Known(const std::string& sequence) const {
    static const std::map<std::string, PickKey> kCommon = {
        {"\x1b[A", PickKey::up},      {"\x1bOA", PickKey::up},        {"\x1b[B", PickKey::down},
        {"\x1bOB", PickKey::down},    {"\x1b[H", PickKey::home},      {"\x1bOH", PickKey::home},
        {"\x1b[1~", PickKey::home},   {"\x1b[7~", PickKey::home},     {"\x1b[F", PickKey::end},
        {"\x1bOF", PickKey::end},     {"\x1b[4~", PickKey::end},      {"\x1b[8~", PickKey::end},
        {"\x1b[5~", PickKey::pageUp}, {"\x1b[6~", PickKey::pageDown}, {"\x1bOM", PickKey::enter},
    };
    if (const auto it = kCommon.find(sequence); it != kCommon.end()) {
        return KeyEvent(it->second);
    }
    if (const auto it = m_keys.find(sequence); it != m_keys.end()) {
        return KeyEvent(it->second);
    }
    return TerminalEvent{};
}

// ESC [ 200 ~ read: the pasted bytes up to ESC [ 201 ~, as text. Line breaks, tabs and
// the other control characters are dropped, and so is what is not UTF-8: a paste is
// text for a field, never a key.
TerminalEvent TerminalInput::Paste() {
    static constexpr std::string_view kEnd = "\x1b[201~";
    std::string bytes;
    // A terminal sends the paste at once; a pause this long means its end was lost.
    const int wait = std::max(m_nEscapeDelayMs, 1000);
    for (;;) {
        const int byte = Byte(wait);
        if (byte < 0) {
            break;
        }
        bytes += static_cast<char>(byte);
        if (bytes.ends_with(kEnd)) {
            bytes.resize(bytes.size() - kEnd.size());
            break;
        }
    }
    TerminalEvent event;
    event.kind = TerminalEvent::paste;
    for (const wchar_t c : WideFromUtf8(bytes)) {
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != L'\uFFFD') {
            event.text += c;
        }
    }
    return event;
}

// A character that starts with `first`: a UTF-8 sequence read whole; none for bytes
// that form no character or a character that cannot be printed (C1).
TerminalEvent TerminalInput::Character(int first) {
    const int length = first < 0x80    ? 1
                       : first >= 0xF0 ? 4
                       : first >= 0xE0 ? 3
                       : first >= 0xC0 ? 2
                                       : 0;
    if (length == 0) {
        return TerminalEvent{};
    }
    std::string bytes(1, static_cast<char>(first));
    for (int k = 1; k < length; ++k) {
        const int byte = Byte(m_nEscapeDelayMs);
        if (byte < 0) {
            return TerminalEvent{};
        }
        if ((byte & 0xC0) != 0x80) {
            PushBack(byte);
            return TerminalEvent{};
        }
        bytes += static_cast<char>(byte);
    }
    const std::wstring wide = WideFromUtf8(bytes);
    if (wide.size() != 1 || wide[0] == L'\uFFFD' || (wide[0] >= 0x80 && wide[0] < 0xA0)) {
        return TerminalEvent{};
    }
    TerminalEvent event;
    event.kind = TerminalEvent::character;
    event.ch = wide[0];
    return event;
}
