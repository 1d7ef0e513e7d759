// The integer reader of the profile functions: how GetPrivateProfileIntA reads a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// The buffer, NUL included, into which GetPrivateProfileIntA reads a value before it
// parses it: only the first 29 bytes of a value count.
inline constexpr std::uint32_t kProfileIntBufferSize = 30;

// True for the blanks the profile functions trim: bytes 09-0D, 1A and 20.
constexpr bool IsProfileBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A';
}

// The integer reading of GetPrivateProfileIntA on a value: leading blanks, one optional
// '+' or '-', then lower-case "0x", "0o" or "0b" for base 16, 8 or 2 (otherwise base 10,
// leading zeros included), then digits up to the first that does not fit, kept modulo
// 2^32 and negated for '-'. No digits at all give 0.
std::uint32_t ParseProfileInt(std::string_view text);

// ParseProfileInt with an account of what it took from `text`, for callers that judge a
// value: `end` is the offset just after the digits (after the blanks, sign and prefix
// when there are none), `digits` their number, and `wrapped` true when the digits
// are worth more than 32 bits hold (above 0xFFFFFFFF, or above 0x80000000 after '-'),
// so that `value` is what is left modulo 2^32.
struct ProfileIntReading {
    std::uint32_t value = 0;
    std::size_t end = 0;
    std::size_t digits = 0;
    bool wrapped = false;
};
ProfileIntReading ReadProfileInt(std::string_view text);

}  // namespace platform
