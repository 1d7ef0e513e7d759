// UTF-8: checking and cleaning it, the type of text known to be UTF-8 that the output
// of the tool takes, and JSON strings (GBK text: text/gbk.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/textconv.h"

// Length of the well-formed UTF-8 sequence that starts at byte `pos` of `s` (1 to 4), or
// 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos);

// The code point of the well-formed sequence of `len` bytes (Utf8SequenceLength) at
// byte `pos` of `s`.
std::uint32_t CodePointAt(std::string_view s, std::size_t pos, std::size_t len);

// Appends code point `cp` to `out` in UTF-8; a surrogate or a value past U+10FFFF is
// appended as U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t cp);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// True when every byte of `text` is ASCII (below 0x80).
bool IsAscii(std::string_view text);

// Text that is known to be well-formed UTF-8: what the output of the tool takes. A
// string of any other origin becomes one only through a function that makes it UTF-8:
// a string literal of the source (UTF-8), Utf8Text::Ascii for the tool's own tables,
// SanitizeUtf8 for bytes that claim to be UTF-8, FromNative and Shown (text/escape.h)
// for the narrow strings of this process (paths, arguments, system messages), and the
// core's functions that return names in UTF-8. So a native string printed without its
// conversion does not compile.
class Utf8Text {
public:
    Utf8Text() = default;
    // A string literal of the source, which is UTF-8.
    template <std::size_t N>
    Utf8Text(const char (&literal)[N]) : m_strText(literal) {}  // NOLINT: implicit

    // Text of the tool's own tables (section and key names, option words): ASCII; any
    // other byte becomes '?'.
    static Utf8Text Ascii(std::string_view text);

    // A number in decimal.
    static Utf8Text Number(long long value);
    static Utf8Text Number(unsigned long long value);
    static Utf8Text Number(unsigned value) { return Number(static_cast<unsigned long long>(value)); }
    static Utf8Text Number(int value) { return Number(static_cast<long long>(value)); }
    static Utf8Text Number(long value) { return Number(static_cast<long long>(value)); }
    static Utf8Text Number(unsigned long value) {
        return Number(static_cast<unsigned long long>(value));
    }

    const std::string& str() const { return m_strText; }
    // UTF-8 goes wherever any text may go; only the way back is closed.
    operator std::string_view() const { return m_strText; }  // NOLINT: implicit
    const char* c_str() const { return m_strText.c_str(); }
    bool empty() const { return m_strText.empty(); }
    std::size_t size() const { return m_strText.size(); }

    Utf8Text& operator+=(const Utf8Text& more) {
        m_strText += more.m_strText;
        return *this;
    }
    friend Utf8Text operator+(Utf8Text a, const Utf8Text& b) { return a += b; }
    bool operator==(const Utf8Text&) const = default;

private:
    // The functions that make UTF-8 vouch that `text` is well-formed.
    explicit Utf8Text(std::string text, int) : m_strText(std::move(text)) {}
    friend Utf8Text SanitizeUtf8(std::string_view text);
    friend Utf8Text FromNative(std::string_view native);
// Text that is UTF-8 already is not converted again.
Utf8Text FromNative(const Utf8Text&) = delete;
    friend Utf8Text EscapeControlBytes(std::string_view text);
    friend Utf8Text JsonEscape(const Utf8Text& text);
    friend Utf8Text JsonFileName(std::string_view native);

    std::string m_strText;
};

// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced
// by U+FFFD, so the result can always be printed as UTF-8.
Utf8Text SanitizeUtf8(std::string_view text);

// A narrow string of this process (in the ANSI code page on Windows, UTF-8 on POSIX) in
// UTF-8, unescaped (for JSON; text output takes Shown, text/escape.h); bytes that are
// still not UTF-8 become U+FFFD.
Utf8Text FromNative(std::string_view native);

// `text` as the body of a JSON string: quotes, backslashes and control characters
// escaped.
Utf8Text JsonEscape(const Utf8Text& text);

// A file name of this process (`native`, as the system gives it) as the body of a JSON
// string that keeps every byte: escaped as JsonEscape escapes, and each byte that is not
// part of well-formed UTF-8 (POSIX names are bytes) as the escape of the lone surrogate
// U+DC00 + the byte ("\udcff" for FF), which no UTF-8 name can hold, so a reader gets
// the bytes back (in Python: os.fsencode of the string json.loads gives). Windows: the
// name converted from the ANSI code page, which holds no such bytes.
Utf8Text JsonFileName(std::string_view native);

// How the names of a DDR configuration file are read.
enum class NameEncoding {
    autoDetect,  // a file whose text is valid UTF-8 and not all ASCII is UTF-8; any other
                 // is GBK (an ASCII file is read alike either way, and new names go in GBK)
    gbk,
    utf8,
};

// "auto", "gbk" or "utf-8" (also "utf8", "cp936", "936"), case as given; nullopt for any
// other word.
std::optional<NameEncoding> ParseNameEncoding(std::string_view word);
