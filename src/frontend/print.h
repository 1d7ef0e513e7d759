// What brantel prints, through the console seam (platform/console.h) so the Windows
// console shows UTF-8 right. Every function takes Utf8Text (text/utf8.h): a path, a name
// or an argument of this process is printed only after its conversion (Shown, FromNative,
// DdrConfig::ToUtf8), so printing a native string as it is does not compile.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/escape.h"
#include "text/utf8.h"

namespace print_detail {

enum class Stream { out, err };

// printf into `stream`: a format of the source and arguments that are numbers or the
// C strings of Utf8Text.
void Formatted(Stream stream, const char* format, ...);

// Numbers, Utf8Text and the character arrays of the source (literals and constants;
// never a pointer, which may come from anywhere).
template <class T>
constexpr bool kPrintable = std::is_arithmetic_v<T> || std::is_same_v<T, Utf8Text> ||
                            (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>);

template <class T>
auto Argument(const T& value) {
    static_assert(kPrintable<T>,
                  "print numbers or Utf8Text: convert a native string with Shown or FromNative");
    if constexpr (std::is_same_v<T, Utf8Text>) {
        return value.c_str();
    } else if constexpr (std::is_array_v<T>) {
        return static_cast<const char*>(value);
    } else {
        return value;
    }
}

}  // namespace print_detail

// Formats (printf, with %s taking a Utf8Text) and writes to standard output.
template <class... Args>
void Out(const char* format, const Args&... args) {
    print_detail::Formatted(print_detail::Stream::out, format, print_detail::Argument(args)...);
}

// The same to standard error.
template <class... Args>
void Err(const char* format, const Args&... args) {
    print_detail::Formatted(print_detail::Stream::err, format, print_detail::Argument(args)...);
}

// Writes `text` as it is to standard output.
void OutText(const Utf8Text& text);

// Writes `text` as it is to standard error.
void ErrText(const Utf8Text& text);

// Writes bytes that are deliberately not converted (INI text in the encoding of the file
// it is meant for) to standard output.
void OutBytes(std::string_view bytes);

// The command-line tool never shows a window: should shared code show a message
// (platform::ShowMessage; the core returns reports instead, and the tool prints them),
// it becomes a line "brantel: TEXT" on standard error, on every system.
void PrintMessagesOnStandardError();

// On Windows, the paragraph of the help about Brantel.com: where its settings are, and
// how it writes text, on a console now or redirected. Nothing elsewhere.
void PrintConsoleHelp();
