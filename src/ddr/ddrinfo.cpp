#include "ddr/ddrinfo.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ini/inifile.h"
#include "ini/profile.h"

namespace {

using SectionName = std::array<char, 16>;

// "DDR_CONFIG_" and the section number (index + 1) in four digits.
constexpr std::array<SectionName, MAX_DDR_CONFIG> MakeSectionNames() {
    std::array<SectionName, MAX_DDR_CONFIG> names{};
    constexpr char kPrefix[] = "DDR_CONFIG_";
    for (std::size_t i = 0; i < names.size(); ++i) {
        SectionName& name = names[i];
        // 11 is the length of the prefix without its NUL; with four digits and the closing NUL it
        // fills the 16 bytes exactly.
        for (std::size_t k = 0; k < 11; ++k) {
            name[k] = kPrefix[k];
        }
        const std::size_t number = i + 1;
        // Each digit is picked by division: index 255 gives number 256, so the digits are 0, 2, 5,
        // 6 and the name is DDR_CONFIG_0256.
        name[11] = static_cast<char>('0' + number / 1000 % 10);
        name[12] = static_cast<char>('0' + number / 100 % 10);
        name[13] = static_cast<char>('0' + number / 10 % 10);
        name[14] = static_cast<char>('0' + number % 10);
        name[15] = '\0';
    }
    return names;
}

// g_pszDdrSections points into this array, so it has to live as long as the program does.
constexpr std::array<SectionName, MAX_DDR_CONFIG> kSectionNames = MakeSectionNames();

template <std::size_t... I>
constexpr std::array<const char*, MAX_DDR_CONFIG> SectionPointers(std::index_sequence<I...>) {
    return {kSectionNames[I].data()...};
}

}  // namespace

const std::array<const char*, MAX_DDR_CONFIG> g_pszDdrSections =
    SectionPointers(std::make_index_sequence<MAX_DDR_CONFIG>());

// A key's position is its register index and, times four, its offset in the block: DDR_DDRC_SIZE
// at 15 fills bytes 60..63. Reordering the keys would move values to other bytes of the target.
const std::array<const char*, DDR_REG_COUNT> g_pszDdrRegKeys = {
    "DDR_MODE",     "DDR_MRS",      "DDR_PR0_0",      "DDR_PR0_1",     "DDR_PR1_0",   "DDR_PR1_1",
    "DDR_PR2_0",    "DDR_PR2_1",    "DDR_PR3_0",      "DDR_PR3_1",     "DDR_PR133_0", "DDR_PR133_1",
    "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE",
};

#ifdef _WIN32
namespace {

// The table as `reader`, which answers GetString and GetInt as the profile functions
// do, gives it.
template <class Reader>
DdrTable ReadDdrInfo(const Reader& reader) {
    DdrTable table;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        DDR_INFO& info = table[i];
        const char* section = g_pszDdrSections[static_cast<std::size_t>(i)];
        reader.GetString(section, DDR_NAME_KEY, "", info.szName, DDR_NAME_SIZE);
        std::uint32_t values[DDR_REG_COUNT] = {};
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            values[k] = reader.GetInt(section, g_pszDdrRegKeys[static_cast<std::size_t>(k)], 0);
        }
        std::memcpy(info.dwReg, values, sizeof values);
    }
    return table;
}

}  // namespace

DdrTable LoadDdrInfo(const std::string& path) {
    return ReadDdrInfo(platform::ProfileReader(path));
}
#else
DdrTable LoadDdrInfo(const std::string& path) {
    return LoadDdrInfo(platform::IniFile::FromFile(path));
}
#endif

DdrTable LoadDdrInfo(const platform::IniFile& file) {
    DdrSectionSet present;
    return LoadDdrInfo(file, present);
}

DdrTable LoadDdrInfo(const platform::IniFile& file, DdrSectionSet& present) {
    DdrTable table;
    present.reset();
    // DDR_NAME first, then the register keys: key k + 1 is register k.
    static const platform::IniFile::NameList sections(g_pszDdrSections);
    static const platform::IniFile::NameList keys([] {
        std::array<const char*, DDR_REG_COUNT + 1> all{};
        all[0] = DDR_NAME_KEY;
        std::copy(g_pszDdrRegKeys.begin(), g_pszDdrRegKeys.end(), all.begin() + 1);
        return all;
    }());
    // The name as read with a buffer of DDR_NAME_SIZE bytes; a register as GetInt reads
    // it, with a 30-byte buffer: an empty value is the default 0.
    file.ReadTable(sections, keys, [&](std::size_t s, platform::IniFile::TableRow row) {
        present.set(s);
        DDR_INFO& info = table[s];
        if (row[0]) {
            const std::size_t n = std::min<std::size_t>(row[0]->size(), DDR_NAME_SIZE - 1);
            std::memcpy(info.szName, row[0]->data(), n);
            info.szName[n] = '\0';
        }
        for (std::size_t k = 0; k < DDR_REG_COUNT; ++k) {
            if (row[k + 1]) {
                info.dwReg[k] = platform::ParseProfileInt(
                    row[k + 1]->substr(0, platform::kProfileIntBufferSize - 1));
            }
        }
    });
    return table;
}

void EncodeRegisterBlock(const DDR_INFO& info, unsigned char (&block)[DDR_BLOCK_SIZE]) {
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        const std::uint32_t v = info.dwReg[k];
        for (int b = 0; b < 4; ++b) {
            // Shifting gives the same byte order on any host: 0x11223344 is stored as 44 33 22 11.
            block[4 * k + b] = static_cast<unsigned char>(v >> (8 * b));
        }
    }
}

Utf8Text SectionName(int index) {
    return Utf8Text::Ascii(g_pszDdrSections[static_cast<std::size_t>(index)]);
}

Utf8Text RegisterKeyName(int k) {
    return Utf8Text::Ascii(g_pszDdrRegKeys[static_cast<std::size_t>(k)]);
}

std::string BlockOf(const DdrTable& table, int index) {
    unsigned char block[DDR_BLOCK_SIZE];
    EncodeRegisterBlock(table[index], block);
    return std::string(reinterpret_cast<const char*>(block), sizeof block);
}

void DecodeRegisterBlock(const unsigned char (&block)[DDR_BLOCK_SIZE],
                         std::uint32_t (&values)[DDR_REG_COUNT]) {
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        std::uint32_t v = 0;
        // Goes from the highest byte down, so 44 33 22 11 builds up as 0x11, 0x1122, 0x112233,
        // 0x11223344.
        for (int b = 3; b >= 0; --b) {
            v = v << 8 | block[4 * k + b];
        }
        values[k] = v;
    }
}

std::vector<int> RecordsNamed(const DdrTable& table, std::string_view name) {
    std::vector<int> records;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (name == table[i].szName) {
            records.push_back(i);
        }
    }
    return records;
}

int FindDdrSection(const std::string& section) {
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (section == g_pszDdrSections[static_cast<std::size_t>(i)]) {
            return i;
        }
    }
    return -1;
}
