// Prints code page 936 as the system converts it, for tools/cp936/generate.sh: one line
// for every byte that is a character alone and every lead byte with every trail byte
// that the system turns into one UTF-16 character, "HEX-BYTES HEX-CODE-POINT", and one
// line "R CODE-POINT HEX-BYTES" for every character whose conversion back to the code
// page (no best fit) is not the bytes it came from. Build: a Windows compiler; run it
// on Windows or under Wine.
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kCodePage = 936;

// The UTF-16 character `bytes` stand for, or 0 when they are not one character.
WCHAR Decode(const char* bytes, int n) {
    WCHAR wide[4] = {};
    const int got = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, n, wide, 4);
    return got == 1 ? wide[0] : 0;
}

// Prints the R line when `wide` does not go back to the `n` bytes at `bytes`.
void CheckBack(WCHAR wide, const unsigned char* bytes, int n) {
    char back[8] = {};
    BOOL usedDefault = FALSE;
    const int got = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, back,
                                        sizeof back, nullptr, &usedDefault);
    bool same = !usedDefault && got == n;
    for (int i = 0; same && i < n; ++i) {
        same = static_cast<unsigned char>(back[i]) == bytes[i];
    }
    if (!same) {
        std::printf("R %04X ", static_cast<unsigned>(wide));
        for (int i = 0; !usedDefault && i < got; ++i) {
            std::printf("%02X", static_cast<unsigned>(static_cast<unsigned char>(back[i])));
        }
        std::printf("\n");
    }
}

}  // namespace

int main() {
    CPINFO info;
    if (!GetCPInfo(kCodePage, &info)) {
        std::fprintf(stderr, "cp936_dump: the system has no code page 936\n");
        return 1;
    }
    for (int b = 0; b < 256; ++b) {
        const unsigned char one[1] = {static_cast<unsigned char>(b)};
        if (IsDBCSLeadByteEx(kCodePage, one[0])) {
            for (int t = 0; t < 256; ++t) {
                const unsigned char two[2] = {one[0], static_cast<unsigned char>(t)};
                const WCHAR wide = Decode(reinterpret_cast<const char*>(two), 2);
                if (wide != 0) {
                    std::printf("%02X%02X %04X\n", b, t, static_cast<unsigned>(wide));
                    CheckBack(wide, two, 2);
                }
            }
        } else {
            const WCHAR wide = Decode(reinterpret_cast<const char*>(one), 1);
            if (wide != 0 || b == 0) {
                std::printf("%02X %04X\n", b, static_cast<unsigned>(wide));
                CheckBack(wide, one, 1);
            }
        }
    }
    return 0;
}
