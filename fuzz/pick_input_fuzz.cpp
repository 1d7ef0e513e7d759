// Fuzzes pick's reader of the terminal: the input is what the terminal sends, given to
// TerminalInput on its standard input (a pipe that ends after it) and read event by event
// until the end. Every byte is read at most once (no more events than bytes), a
// character is printable, a paste holds no line break or control, a mouse event lies on
// the screen's cells, and the input ends with `ended`, never waiting.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cwctype>

#include "pick/input.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A lone Escape is told from a sequence without waiting.
    ::setenv("ESCDELAY", "0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 60000)
        return 0;  // what a pipe holds without a reader
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    if (size > 0 && ::write(fds[1], data, size) != static_cast<ssize_t>(size))
        std::abort();
    ::close(fds[1]);
    const int savedInput = ::dup(0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    {
        TerminalInput input;
        std::size_t events = 0;
        for (;;) {
            const TerminalEvent event = input.Next();
            if (event.kind == TerminalEvent::ended)
                break;
            FUZZ_CHECK(++events <= size);
            switch (event.kind) {
                case TerminalEvent::character:
                    FUZZ_CHECK(event.ch >= 0x20 && event.ch != 0x7F &&
                               !(event.ch >= 0x80 && event.ch < 0xA0));
                    break;
                case TerminalEvent::paste:
                    for (const wchar_t c : event.text)
                        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
                    break;
                case TerminalEvent::mouse:
                    FUZZ_CHECK(event.x >= 0 && event.y >= 0);
                    break;
                case TerminalEvent::caught:
                    FUZZ_CHECK(false);  // no signal is sent
                    break;
                default:
                    break;
            }
        }
        // Once ended, it stays ended.
        FUZZ_CHECK(input.Next().kind == TerminalEvent::ended);
    }
    ::dup2(savedInput, 0);
    ::close(savedInput);
    return 0;
}
