// A DDR configuration file whose section names all share one value of a hash that a
// table with a fixed hash function might use: for a name of sixteen bytes read as two
// words a and b, top32((a ^ C1) * K1 + (b ^ 16) * K2). The top 32 bits of the sum are set
// by the top four bytes of b alone (their part of b * K2 lands only there), so each name
// takes any first twelve bytes and four solved bytes. Such names pile into one bucket of
// a table that hashes that way; a keyed hash spreads them like any others.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

// `count` section lines "[name]" (sixteen bytes, lower-case letters, digits and a few
// signs), then a set-up DDR_CONFIG_0001 that commands can look up and edit.
inline std::string CollidingSections(std::size_t count) {
    constexpr std::uint64_t kC1 = 0x9E3779B97F4A7C15u, kK1 = 0xBF58476D1CE4E5B9u,
                            kK2 = 0x94D049BB133111EBu;
    // The inverse of kK2 modulo 2^32 (Newton's iteration), for the top four bytes.
    std::uint32_t inverse = static_cast<std::uint32_t>(kK2);
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - static_cast<std::uint32_t>(kK2) * inverse;
    }
    const auto safe = [](unsigned b) {
        return (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '-' ||
               b == '.' || b == '+';
    };
    constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint32_t kTarget = 0x5EC71011;  // the shared top 32 bits of the sum
    std::string text;
    text.reserve(count * 20 + 64);
    std::uint64_t tries = 0;
    for (std::size_t n = 0; n < count;) {
        // Twelve free bytes: the number of the name and of the try, in letters and digits.
        char name[17] = {};
        std::uint64_t v = n * 0x100000u + (tries++ & 0xFFFFF);
        for (int i = 0; i < 12; ++i) {
            name[i] = kDigits[v % 36];
            v /= 36;
        }
        std::uint64_t a, b;
        std::memcpy(&a, name, 8);
        std::memcpy(&b, name + 8, 8);  // the top four bytes are zero yet
        const std::uint64_t rest = (a ^ kC1) * kK1 + (b ^ 16) * kK2;
        const std::uint32_t top =
            (kTarget - static_cast<std::uint32_t>(rest >> 32)) * inverse;
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (top >> (8 * i)) & 0xFF;
            ok = ok && safe(byte);
            name[12 + i] = static_cast<char>(byte);
        }
        if (ok) {
            text += '[';
            text.append(name, 16);
            text += "]\r\n";
            ++n;
            tries = 0;
        }
    }
    text += "[DDR_CONFIG_0001]\r\nDDR_NAME=Edited\r\nDDR_MODE=1\r\n";
    return text;
}

}  // namespace testing_support
