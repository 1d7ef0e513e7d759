// profile_blocks FILE SECTION...: prints the register block of each SECTION as the
// Windows tool reads it from FILE: its sixteen register keys through
// GetPrivateProfileIntA (default 0) of this system, in its ANSI code page. One line per
// section, "SECTION HEX" (128 hex digits). tools/compare-readings.py takes it as what
// Brantel.exe writes; looking up only the sections asked for keeps it fast under Wine.
#include <cstdio>
#include <cstdint>
#include <string>

#include "ddr/ddrinfo.h"
#include "ini/profile.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: profile_blocks FILE SECTION...\n");
        return 2;
    }
    const platform::ProfileReader reader{std::string(argv[1])};
    for (int a = 2; a < argc; ++a) {
        DDR_INFO info{};
        for (std::size_t k = 0; k < DDR_REG_COUNT; ++k) {
            info.dwReg[k] = reader.GetInt(argv[a], g_pszDdrRegKeys[k], 0);
        }
        unsigned char block[DDR_BLOCK_SIZE];
        EncodeRegisterBlock(info, block);
        std::printf("%s ", argv[a]);
        for (const unsigned char b : block) {
            std::printf("%02x", b);
        }
        std::printf("\n");
    }
    return 0;
}
