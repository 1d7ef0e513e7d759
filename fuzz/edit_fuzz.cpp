// Fuzzes the edit behind 'brantel set' and 'brantel import' in-process: the writes of one
// set-up made in one pass over a file (platform::ApplyProfileWrites, as the edit makes
// them). The input: a byte for the set-up and the code page (UTF-8 or 936), two for the
// registers to write and one for the name, their values, then the file. The one pass
// must give the bytes the profile writer gives writing the keys one after another, and
// in a file without a byte-order mark every other set-up must read as it did before
// (both where the file's last line ends with a line break).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddr/ddrinfo.h"
#include "ddr/setupdiff.h"
#include "ini/inifile.h"
#include "ini/inifile_write.h"
#include "platform/codepage.h"

#include "fuzz_check.h"

namespace {

// Reads bytes from the front of the input; zeros once it is used up.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t choice = in.Byte();
    const int index = choice % MAX_DDR_CONFIG;
    const platform::CodePage codePage =
        (in.Byte() & 1) != 0 ? platform::CodePage(platform::CodePage::kGbk)
                             : platform::CodePage::Active();
    const unsigned registers = in.Byte() | unsigned{in.Byte()} << 8;
    const bool withName = (in.Byte() & 1) != 0;

    std::vector<std::string> keys, values;
    if (withName) {
        // A name of letters, digits and inner blanks, as set takes one.
        std::string name;
        const int length = 1 + in.Byte() % 24;
        for (int i = 0; i < length; ++i) {
            static constexpr char kChars[] = "abcXYZ019 _-";
            name += kChars[in.Byte() % (sizeof kChars - 1)];
        }
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name.empty() || name.front() == ' ')
            name.insert(0, "n");
        keys.push_back(DDR_NAME_KEY);
        values.push_back(name);
    }
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        if ((registers >> k & 1) == 0)
            continue;
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v = v << 8 | in.Byte();
        char text[16];
        std::snprintf(text, sizeof text, (in.Byte() & 1) != 0 ? "0x%08X" : "%u",
                      static_cast<unsigned>(v));
        keys.push_back(g_pszDdrRegKeys[static_cast<std::size_t>(k)]);
        values.push_back(text);
    }
    const std::string_view original(reinterpret_cast<const char*>(in.data), in.size);
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];

    std::vector<platform::ProfileKeyValue> writes;
    for (std::size_t i = 0; i < keys.size(); ++i)
        writes.push_back({keys[i], values[i]});
    const platform::IniFile oldFile = platform::IniFile::FromBytes(original, codePage);
    const std::optional<std::string> onePass =
        platform::ApplyProfileWrites(oldFile, section, writes, "\r\n");

    // The profile writer, one key after the other, each on the bytes the last one left.
    std::string stepwise(original);
    for (const platform::ProfileKeyValue& w : writes) {
        const platform::IniFile now = platform::IniFile::FromBytes(stepwise, codePage);
        if (std::optional<std::string> next =
                platform::ApplyProfileWrite(now, section, w.key, w.value))
            stepwise = std::move(*next);
    }
    // A last line without its line break, or whose break a double-byte lead byte takes,
    // leaves a section added after it off its own line: the writer key by key then adds
    // the section again for the next key, where the one pass adds it once (and set and
    // import refuse either file, as it does not read as asked).
    const bool plain = oldFile.GetEncoding() == platform::IniFile::Encoding::ansi;
    if (plain && !original.empty() && codePage.FindLast(original, '\n') != original.size() - 1)
        return 0;
    FUZZ_CHECK(onePass.value_or(std::string(original)) == stepwise);
    FUZZ_CHECK(onePass.has_value() == (stepwise != original));

    // A file with a UTF-16 mark is written again whole in UTF-16, so one that is not
    // well-formed UTF-16 comes back otherwise (set and import refuse such an edit, as
    // their file would not read as asked); text without a mark keeps every other byte.
    if (!plain)
        return 0;
    const SetUpTable before = ReadSetUps(oldFile);
    const SetUpTable after = ReadSetUps(platform::IniFile::FromBytes(stepwise, codePage));
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (i != index)
            FUZZ_CHECK(before[static_cast<std::size_t>(i)] == after[static_cast<std::size_t>(i)]);
    }
    return 0;
}
