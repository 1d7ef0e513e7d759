// Fuzzes the DDR table loader on a real file: the input is written to a temporary file,
// which LoadDdrInfo reads into a table in one pass over its text. The table must hold
// what a walk over the parsed sections gives (the first section of each name, in it the
// first entry of each key), and loading from an IniFile that has already been looked
// into, which answers by lookups, must give the same table. Every name ends with a NUL
// inside its 1024 bytes.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ddr/ddrinfo.h"
#include "ini/inifile.h"

#include "fuzz_check.h"
#include "fuzz_tempfile.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// The table index of a section name, as a lookup of "DDR_CONFIG_nnnn" compares it, or -1.
int SectionIndex(std::string_view name) {
    if (name.size() != 15 || !SameFolded(name.substr(0, 11), "ddr_config_"))
        return -1;
    int number = 0;
    for (const char c : name.substr(11)) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= MAX_DDR_CONFIG ? number - 1 : -1;
}

// 0 for DDR_NAME, 1 + k for register key k, -1 for any other key.
int KeyIndex(std::string_view key) {
    if (SameFolded(key, "DDR_NAME"))
        return 0;
    for (std::size_t k = 0; k < g_pszDdrRegKeys.size(); ++k) {
        if (SameFolded(key, g_pszDdrRegKeys[k]))
            return static_cast<int>(k) + 1;
    }
    return -1;
}

std::string_view Unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

struct Record {
    std::string name;
    std::uint32_t regs[DDR_REG_COUNT] = {};
};

using Table = std::array<Record, MAX_DDR_CONFIG>;

// What the loader must read: one walk over the sections and entries in file order.
void Expected(const platform::IniFile& file, Table& table) {
    bool seen[MAX_DDR_CONFIG] = {};
    for (const platform::IniFile::Section& section : file.Sections()) {
        const int index = SectionIndex(section.name);
        if (index < 0 || seen[index])
            continue;
        seen[index] = true;
        Record& record = table[static_cast<std::size_t>(index)];
        bool taken[DDR_REG_COUNT + 1] = {};
        for (const platform::IniFile::Entry& entry : section.entries) {
            const int k = KeyIndex(entry.key);
            if (k < 0 || taken[k])
                continue;
            taken[k] = true;
            if (!entry.HasValue())
                continue;
            const std::string_view value = Unquote(entry.Value());
            if (k == 0) {
                record.name = value.substr(0, DDR_NAME_SIZE - 1);
            } else {
                record.regs[k - 1] = platform::ParseProfileInt(value.substr(0, 29));
            }
        }
    }
}

void CheckTable(const DdrTable& table, const Table& expected) {
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        const DDR_INFO& info = table[i];
        const Record& want = expected[static_cast<std::size_t>(i)];
        FUZZ_CHECK(std::memchr(info.szName, '\0', DDR_NAME_SIZE) != nullptr);
        FUZZ_CHECK(want.name == info.szName);
        FUZZ_CHECK(std::memcmp(want.regs, info.dwReg, sizeof want.regs) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzTempFile temp;
    temp.Write(data, size);
    const std::string& path = temp.path;
    const DdrTable loaded = LoadDdrInfo(path);

    const platform::IniFile file = platform::IniFile::FromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), platform::CodePage::Active());
    static Table expected;
    expected = Table();
    Expected(file, expected);
    CheckTable(loaded, expected);

    // The same table from a file that is parsed already (which answers by 256 lookups):
    // for a quarter of the inputs, chosen by their size.
    if (size % 4 == 0) {
        CheckTable(LoadDdrInfo(file), expected);
    }
    return 0;
}
