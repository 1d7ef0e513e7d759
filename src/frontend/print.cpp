/*
 * Turns formatted or ready-made text into one platform::Write call per message on standard output
 * or standard error. The templates Out and Err reduce their arguments to numbers and C strings and
 * call Formatted, which hands its argument list to WriteFormatted. OutText, ErrText and OutBytes
 * skip the formatting, so a percent sign in their text has no effect.
 */
#include "frontend/print.h"

#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "platform/message.h"
#include "platform/textconv.h"
#include "text/escape.h"

namespace {

void WriteFormatted(platform::Stream stream, const char* format, std::va_list args) {
    char small[1024];
    std::va_list again;
    // The first vsnprintf leaves args unusable for a second reading, so the copy must be made
    // before it.
    va_copy(again, args);
    const int size = std::vsnprintf(small, sizeof small, format, args);
    if (size < 0) {
        va_end(again);
        return;
    }
    // size leaves out the closing NUL: 1023 bytes still fit the array, while 1024 take the second
    // pass into a string of 1025.
    if (static_cast<std::size_t>(size) < sizeof small) {
        platform::Write(stream, std::string_view(small, static_cast<std::size_t>(size)));
    } else {
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        // vsnprintf needed room for its NUL, which must not reach the stream.
        text.pop_back();
        platform::Write(stream, text);
    }
    va_end(again);
}

}  // namespace

namespace print_detail {

void Formatted(Stream stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    WriteFormatted(stream == Stream::out ? platform::Stream::out : platform::Stream::err, format,
                   args);
    va_end(args);
}

}  // namespace print_detail

void OutText(const Utf8Text& text) {
    platform::Write(platform::Stream::out, text.str());
}

void ErrText(const Utf8Text& text) {
    platform::Write(platform::Stream::err, text.str());
}

void OutBytes(std::string_view bytes) {
    platform::Write(platform::Stream::out, bytes);
}

void PrintMessagesOnStandardError() {
    platform::PrintMessagesAsLines("brantel",
                                   [](std::string_view native) { return Shown(native).str(); });
}

void PrintConsoleHelp() {
#ifdef _WIN32
    OutText(
        "\n"
        "Brantel.com is this tool for the Windows console; Brantel.exe is the dialog. Both\n"
        "use BrantelCfg.ini beside them. On a console, text is written as wide characters\n"
        "and shows right in any code page; redirected to a file or a pipe, it is written\n"
        "as UTF-8 bytes. An argument with a character the ANSI code page does not have\n"
        "is refused (exit 2), as it would arrive as '?' or another letter.\n");
    OutText(platform::IsConsole(platform::Stream::out)
                ? Utf8Text("Standard output is a console now: wide characters.\n")
                : Utf8Text("Standard output is redirected now: UTF-8 bytes.\n"));
#endif
}
