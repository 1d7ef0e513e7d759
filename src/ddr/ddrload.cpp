#include "ddr/ddrload.h"

#include <algorithm>
#include <cstring>

#include "ini/inifile.h"
#include "platform/textconv.h"

namespace {

// A control byte that a text file never holds: what a binary file is full of. Tab, the
// line ends, form feed and the end-of-file mark of old editors are text.
bool IsBinaryByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' &&
           c != '\x1A';
}

}  // namespace

DdrLoadResult LoadDdrFile(const std::string& path) {
    DdrLoadResult result;
    result.path = path;
    const platform::IniFile file = platform::IniFile::FromFile(path, result.why);
    result.read = file.Exists();
    // A file that was not read gives the records an empty one does.
    result.table = LoadDdrInfo(file, result.present);
    // The names as the profile functions give them back (through UTF-16 on Windows), so
    // the list shows what it showed when every look-up went to them.
    for (DDR_INFO& info : result.table.Records()) {
        if (info.szName[0] != '\0') {
            const std::string name = platform::ThroughProfileText(info.szName);
            const std::size_t n = std::min<std::size_t>(name.size(), DDR_NAME_SIZE - 1);
            std::memcpy(info.szName, name.data(), n);
            info.szName[n] = '\0';
        }
    }
    if (!result.read) {
        return result;
    }
    const std::string_view text = file.Text();
    result.empty = text.empty();
    result.text = std::none_of(text.begin(), text.end(), IsBinaryByte);
    const auto records = result.table.Records();
    result.named = static_cast<int>(std::count_if(records.begin(), records.end(),
                                                  [](const DDR_INFO& info) {
                                                      return info.szName[0] != '\0';
                                                  }));
    return result;
}

std::string DdrLoadResult::WhyNoEntry() const {
    if (!read) {
        return path + ": cannot read the DDR configuration file: " + why;
    }
    if (named > 0) {
        return std::string();
    }
    if (empty) {
        return path + " is empty.";
    }
    if (present.none()) {
        return path + (text ? " has no section DDR_CONFIG_0001 to DDR_CONFIG_0256."
                            : " is not a text file.");
    }
    const std::size_t count = present.count();
    return path + " has " + std::to_string(count) +
           (count == 1 ? " section DDR_CONFIG_..., without" : " sections DDR_CONFIG_..., none with") +
           " a DDR_NAME.";
}

std::string DdrLoadResult::WhyNotWritten(int index) const {
    if (!read) {
        return path + ": cannot read the DDR configuration file: " + why + "; nothing is written.";
    }
    if (present[static_cast<std::size_t>(index)]) {
        return std::string();
    }
    return path + " has no section " + g_pszDdrSections[static_cast<std::size_t>(index)] +
           "; nothing is written.";
}
