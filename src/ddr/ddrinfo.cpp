#include "ddr/ddrinfo.h"

#include <cstring>
#include <utility>

#include "platform/inifile.h"
#include "platform/profile.h"

DDR_INFO g_DdrInfo[MAX_DDR_CONFIG];

namespace {

using SectionName = std::array<char, 16>;

// "DDR_CONFIG_" and the section number (index + 1) in four digits.
constexpr std::array<SectionName, MAX_DDR_CONFIG> MakeSectionNames() {
    std::array<SectionName, MAX_DDR_CONFIG> names{};
    constexpr char kPrefix[] = "DDR_CONFIG_";
    for (std::size_t i = 0; i < names.size(); ++i) {
        SectionName& name = names[i];
        for (std::size_t k = 0; k < 11; ++k) {
            name[k] = kPrefix[k];
        }
        const std::size_t number = i + 1;
        name[11] = static_cast<char>('0' + number / 1000 % 10);
        name[12] = static_cast<char>('0' + number / 100 % 10);
        name[13] = static_cast<char>('0' + number / 10 % 10);
        name[14] = static_cast<char>('0' + number % 10);
        name[15] = '\0';
    }
    return names;
}

constexpr std::array<SectionName, MAX_DDR_CONFIG> kSectionNames = MakeSectionNames();

template <std::size_t... I>
constexpr std::array<const char*, MAX_DDR_CONFIG> SectionPointers(std::index_sequence<I...>) {
    return {kSectionNames[I].data()...};
}

constexpr char kNameKey[] = "DDR_NAME";

}  // namespace

const std::array<const char*, MAX_DDR_CONFIG> g_pszDdrSections =
    SectionPointers(std::make_index_sequence<MAX_DDR_CONFIG>());

const std::array<const char*, DDR_REG_COUNT> g_pszDdrRegKeys = {
    "DDR_MODE",     "DDR_MRS",      "DDR_PR0_0",      "DDR_PR0_1",     "DDR_PR1_0",   "DDR_PR1_1",
    "DDR_PR2_0",    "DDR_PR2_1",    "DDR_PR3_0",      "DDR_PR3_1",     "DDR_PR133_0", "DDR_PR133_1",
    "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE",
};

namespace {

// Fills g_DdrInfo through `reader`, which answers GetString and GetInt as the profile
// functions do.
template <class Reader>
void FillDdrInfo(const Reader& reader) {
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        DDR_INFO& info = g_DdrInfo[i];
        const char* section = g_pszDdrSections[static_cast<std::size_t>(i)];
        reader.GetString(section, kNameKey, "", info.szName, DDR_NAME_SIZE);
        std::uint32_t values[DDR_REG_COUNT] = {};
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            values[k] = reader.GetInt(section, g_pszDdrRegKeys[static_cast<std::size_t>(k)], 0);
        }
        std::memcpy(info.dwReg, values, sizeof values);
    }
}

// The lookups of one section after the other in an IniFile, the section found once.
class IniFileReader {
public:
    explicit IniFileReader(const platform::IniFile& file) : m_file(file) {}

    std::uint32_t GetString(const char* section, const char* key, const char* def, char* buffer,
                            std::uint32_t size) const {
        return m_file.GetString(LookUp(section), key, def, buffer, size);
    }
    std::uint32_t GetInt(const char* section, const char* key, int def) const {
        return m_file.GetInt(LookUp(section), key, def);
    }

private:
    const platform::IniFile::Section* LookUp(const char* section) const {
        if (section != m_pszLast) {
            m_pszLast = section;
            m_pSection = m_file.FindSection(section);
        }
        return m_pSection;
    }

    const platform::IniFile& m_file;
    mutable const char* m_pszLast = nullptr;
    mutable const platform::IniFile::Section* m_pSection = nullptr;
};

}  // namespace

int LoadDdrInfo(const std::string& path) {
    FillDdrInfo(platform::ProfileReader(path));
    return 1;
}

int LoadDdrInfo(const platform::IniFile& file) {
    FillDdrInfo(IniFileReader(file));
    return 1;
}

void EncodeRegisterBlock(const DDR_INFO& info, unsigned char (&block)[DDR_BLOCK_SIZE]) {
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        const std::uint32_t v = info.dwReg[k];
        for (int b = 0; b < 4; ++b) {
            block[4 * k + b] = static_cast<unsigned char>(v >> (8 * b));
        }
    }
}

void DecodeRegisterBlock(const unsigned char (&block)[DDR_BLOCK_SIZE],
                         std::uint32_t (&values)[DDR_REG_COUNT]) {
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b) {
            v = v << 8 | block[4 * k + b];
        }
        values[k] = v;
    }
}

int FindDdrSection(const std::string& section) {
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (section == g_pszDdrSections[static_cast<std::size_t>(i)]) {
            return i;
        }
    }
    return -1;
}
