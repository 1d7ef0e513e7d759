// The synopsis of a command, made from its option declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

TEST(OptionSynopsisTest, OptionalRequiredHiddenAndExclusive) {
    // Options with the same letter in their last field exclude each other: --dry-run and --verify
    // share 'v' and come out in one bracket with a bar between them.
    const OptionSpec write[] = {
        {"--first", true, "F"},
        kConfigOption,
        {"--dry-run", false, {}, {}, InSynopsis::optional, 'v'},
        {"--verify", false, {}, {}, InSynopsis::optional, 'v'},
        {"--allow-device", false},
        {"--encoding", true, "E", {}, InSynopsis::hidden},
    };
    // --force stands between the two 'p' options, so it is printed after the whole group, although
    // it is declared before --print.
    const OptionSpec import[] = {
        {"--section", true, "SECTION", {}, InSynopsis::required},
        {"--second", false},
        {"--dry-run", false, {}, {}, InSynopsis::optional, 'p'},
        {"--force", false},
        {"--print", false, {}, {}, InSynopsis::optional, 'p'},
    };
    // Each piece of an expected synopsis starts with a blank, so the text can follow a command
    // name directly and is empty when there are no options.
    struct Case {
        const char* name;
        std::vector<OptionSpec> specs;
        std::string synopsis;
    } cases[] = {
        {"none", {}, ""},
        {"a group where its first member stands, the hidden left out",
         {std::begin(write), std::end(write)},
         " [--first F] [--config FILE] [--dry-run | --verify] [--allow-device]"},
        {"a required option bare, a group across another option",
         {std::begin(import), std::end(import)},
         " --section SECTION [--second] [--dry-run | --print] [--force]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionSynopsis(c.specs), c.synopsis) << c.name;
    }
}

}  // namespace
