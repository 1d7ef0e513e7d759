// The synopsis of a command, made from its option declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// Turns two arrays of option declarations and an empty list into usage text and compares each
// result with a literal string. Every synopsis with options starts with a space, while the empty
// list gives an empty string. The arrays differ in what they exercise: the first has a hidden
// option, the second a required one.
TEST(OptionSynopsisTest, OptionalRequiredHiddenAndExclusive) {
    const OptionSpec write[] = {
        ValueOption("--first", &ParsedOptions::first, "F", ""),
        kConfigOption,
        kDryRunOption.Excludes("v"),
        kVerifyOption,
        kAllowDeviceOption,
        kEncodingOption.Hidden(),
    };
    // A second letter excludes without grouping in the synopsis.
    const OptionSpec import[] = {
        ValueOption("--section", &ParsedOptions::section, "SECTION", "").Required(),
        FlagOption("--second", &ParsedOptions::secondBlock, ""),
        kDryRunOption.Excludes("p"),
        FlagOption("--force", &ParsedOptions::force, "").Excludes("f"),
        FlagOption("--print", &ParsedOptions::print, "").Excludes("pf"),
    };
    // In the second array --print carries "pf": the p joins it to --dry-run at that option's
    // place, ahead of --force, which shares only the f.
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
