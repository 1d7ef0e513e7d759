// Fuzzes the DDR table loader on a real file: the input is written to a temporary file,
// which LoadDdrInfo reads into g_DdrInfo. Every name must end with a NUL inside its
// 1024 bytes, and every record must agree with what the INI engine reads from the same
// bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddr/ddrinfo.h"
#include "platform/inifile.h"

#include "fuzz_check.h"

namespace {

// One temporary file for the whole run, removed at exit.
const std::string& TempPath() {
    static const std::string path = [] {
        std::string p = "/tmp/brantel-fuzz-ddr-XXXXXX";
        const int fd = ::mkstemp(p.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        return p;
    }();
    static const struct Remover {
        ~Remover() { ::unlink(path.c_str()); }
    } remover;
    return path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = TempPath();
    WriteFile(path, data, size);
    // Leftovers of an earlier load must not survive: fill the table with a pattern and no
    // NUL at all first.
    std::memset(g_DdrInfo, 0xA5, sizeof g_DdrInfo);
    FUZZ_CHECK(LoadDdrInfo(path) == 1);
    const platform::IniFile file =
        platform::IniFile::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        const DDR_INFO& info = g_DdrInfo[i];
        const char* section = g_pszDdrSections[static_cast<std::size_t>(i)];
        FUZZ_CHECK(std::memchr(info.szName, '\0', DDR_NAME_SIZE) != nullptr);
        FUZZ_CHECK(file.GetString(section, "DDR_NAME", "", DDR_NAME_SIZE) == info.szName);
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            FUZZ_CHECK(file.GetInt(section, g_pszDdrRegKeys[static_cast<std::size_t>(k)], 0) ==
                       info.dwReg[k]);
        }
    }
    return 0;
}
