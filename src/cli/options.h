// The options of one extended command: a small parser for "--name VALUE",
// "--name=VALUE", flags and positional arguments.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/usage.h"
#include "text/utf8.h"

// How an option stands in the synopsis of its command.
enum class InSynopsis {
    optional,  // [--name METAVAR]
    required,  // --name METAVAR
    hidden,    // not shown (described in the help text instead)
};

// One option a command accepts; `name` includes the leading "--". The synopsis and the
// help of the command are made from these.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    std::string_view metavar = {};  // the value in the synopsis: FILE, E, F
    std::string_view help = {};     // its paragraph in the command's help; empty: none
    InSynopsis synopsis = InSynopsis::optional;
    char group = 0;  // options of one group (not 0) exclude each other: [--a | --b]
};

// The options every command that reads a DDR configuration file accepts.
inline constexpr OptionSpec kConfigOption{
    "--config", true, "FILE",
    "--config FILE  the DDR configuration file to use instead of the remembered one\n"
    "               (- is standard input).\n"};
// --config of the commands that change the file or read the terminal.
inline constexpr OptionSpec kConfigFileOption{
    "--config", true, "FILE",
    "--config FILE  the DDR configuration file to use instead of the remembered one\n"
    "               (a file: standard input cannot be used here).\n"};
inline constexpr OptionSpec kEncodingOption{"--encoding", true, "E"};
inline constexpr OptionSpec kDryRunOption{"--dry-run", false};
// --encoding where the synopsis leaves it out (the help text names it).
inline constexpr OptionSpec kUnlistedEncodingOption{"--encoding", true, "E", {},
                                                    InSynopsis::hidden};

// The options of `specs` as a synopsis shows them, each after a blank:
// " [--first F] --name NAME [--dry-run | --verify]".
std::string OptionSynopsis(std::span<const OptionSpec> specs);

struct ParsedOptions {
    std::vector<std::string> positionals;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    bool Has(std::string_view name) const {
        return flags.find(name) != flags.end() || values.find(name) != values.end();
    }
    // The value of an option that takes one; empty when it was not given.
    std::string Value(std::string_view name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

// The result of parsing: the options, or the exit code to end with. "--help" (or "-h")
// anywhere prints the command's help on standard output (exit 0); "-q"/"--quiet" anywhere
// sets SetQuiet. An unknown or repeated option, a missing value or a wrong number of
// positional arguments prints the problem and a one-line hint on standard error (exit 2).
// "--" ends the options; "-" alone is a positional argument.
struct ParseResult {
    std::optional<ParsedOptions> options;
    int exitCode = 0;
};

// A positionalCount that takes any number of positional arguments; the command checks them.
inline constexpr std::size_t kAnyPositionalCount = static_cast<std::size_t>(-1);

ParseResult ParseOptions(std::string_view command, std::span<char* const> args,
                         std::span<const OptionSpec> specs, std::size_t positionalCount,
                         std::string_view positionalName);
