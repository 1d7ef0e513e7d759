// Fuzzes 'brantel diff' in-process: the input is two DDR configuration files (its first
// byte picks how names are read, its second where the rest is cut in two), each held in
// memory as a read of a file holds it and opened by DdrConfig as the command opens a file. The difference of a table with itself is empty, two
// tables differ exactly when the diff says so, each change is of the kind its records
// show, the text output shows only safe text, and the JSON output parses.
#include <cstdint>
#include <string>
#include <string_view>

#include "ddr/config.h"
#include "ddr/setupdiff.h"
#include "frontend/common.h"

#include "fuzz_check.h"
#include "fuzz_text.h"

namespace {

constexpr NameEncoding kEncodings[] = {NameEncoding::autoDetect, NameEncoding::gbk,
                                       NameEncoding::utf8};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t cut = rest.size() * data[1] / 255;
    const NameEncoding encoding = kEncodings[data[0] % 3];
    DdrConfig oldConfig, newConfig;
    oldConfig.Open("old.ini", platform::IniFile::FromOwnedBytes(std::string(rest.substr(0, cut))),
                   encoding, true);
    newConfig.Open("new.ini", platform::IniFile::FromOwnedBytes(std::string(rest.substr(cut))),
                   encoding, true);
    const SetUpTable oldTable = SetUpsOf(oldConfig.Table());
    const SetUpTable newTable = SetUpsOf(newConfig.Table());

    FUZZ_CHECK(DiffSetUps(oldTable, oldTable).empty());
    const std::vector<SetUpChange> changes = DiffSetUps(oldTable, newTable);
    FUZZ_CHECK(changes.empty() == (oldTable == newTable));
    int lastIndex = -1;
    for (const SetUpChange& c : changes) {
        FUZZ_CHECK(c.index > lastIndex && c.index < MAX_DDR_CONFIG);
        lastIndex = c.index;
        const SetUpRecord& before = oldTable[static_cast<std::size_t>(c.index)];
        const SetUpRecord& after = newTable[static_cast<std::size_t>(c.index)];
        FUZZ_CHECK(before != after);
        switch (c.kind) {
            case SetUpChangeKind::added:
                FUZZ_CHECK(before.IsEmpty() && !after.IsEmpty());
                break;
            case SetUpChangeKind::removed:
                FUZZ_CHECK(!before.IsEmpty() && after.IsEmpty());
                break;
            case SetUpChangeKind::renamed:
                FUZZ_CHECK(before.name != after.name);
                break;
            case SetUpChangeKind::changed:
                FUZZ_CHECK(before.name == after.name && !c.registers.empty());
                break;
        }
        for (const RegisterChange& r : c.registers) {
            FUZZ_CHECK(r.oldValue != r.newValue);
            FUZZ_CHECK(before.regs[static_cast<std::size_t>(r.key)] == r.oldValue);
            FUZZ_CHECK(after.regs[static_cast<std::size_t>(r.key)] == r.newValue);
        }
    }
    const std::string text =
        FormatSetUpChanges(changes, NamesOf(oldConfig), NamesOf(newConfig)).str();
    FUZZ_CHECK(IsSafeText(text));
    const std::string json = FormatSetUpChangesJson(changes, "old.ini", "new.ini",
                                                    JsonNamesOf(oldConfig), JsonNamesOf(newConfig))
                                 .str();
    FUZZ_CHECK(!json.empty() && json.back() == '\n' && IsJson(json));
    return 0;
}
