// The options of brantel's commands: their declarations, the values a command line gives
// them, and the parser that binds one to the other. A command's row (cli/command.h) names
// its declarations; the parser, the synopsis, the help and the shell completions are all
// made from them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/usage.h"
#include "text/utf8.h"

// What a command line gave: the positional arguments and one typed field per option.
// A field that no declaration of the command binds stays unset.
struct ParsedOptions {
    std::vector<std::string> positionals;
    // Options that take a value; nullopt when not given.
    std::optional<std::string> config;    // --config FILE
    std::optional<std::string> encoding;  // --encoding E
    std::optional<std::string> first;     // --first F
    std::optional<std::string> second;    // --second F (write, pick)
    std::optional<std::string> name;      // --name NAME
    std::optional<std::string> section;   // --section SECTION
    // Flags.
    bool secondBlock = false;  // --second (read, import): the block at byte 3840
    bool json = false;
    bool dryRun = false;
    bool verify = false;
    bool allowDevice = false;
    bool force = false;
    bool allowMissing = false;  // set: a new set-up with registers not given
    bool print = false;
    bool yes = false;
};

// How an option stands in the synopsis of its command.
enum class InSynopsis {
    optional,  // [--name METAVAR]
    required,  // --name METAVAR: the parser refuses a command line without it
    hidden,    // not shown in the synopsis (its help line still is)
};

// What an option's value is, for the shell completions.
enum class ValueKind {
    text,     // anything: nothing to complete
    file,     // a file name
    section,  // a section name, DDR_CONFIG_0001 ... DDR_CONFIG_0256
    choice,   // one of `choices`
};

// One option a command accepts, bound to its field of ParsedOptions. Made with
// FlagOption or ValueOption and refined with the members below, so that a row reads
// ValueOption("--first", &ParsedOptions::first, "F", "...").Files().
struct OptionSpec {
    std::string_view name;                                       // with the leading "--"
    bool ParsedOptions::*flag = nullptr;                         // a flag's field
    std::optional<std::string> ParsedOptions::*value = nullptr;  // or the field of a value
    std::string_view metavar = {};  // the value in the synopsis: FILE, E, F
    std::string_view help = {};     // its line in the command's help
    InSynopsis synopsis = InSynopsis::optional;
    // Options that share a letter of `groups` exclude each other; the synopsis shows the
    // options whose first letter is the same as alternatives: [--dry-run | --verify].
    std::string_view groups = {};
    // The usage error when this option meets another of its groups; empty: a plain one.
    std::string_view conflict = {};
    ValueKind kind = ValueKind::text;
    std::span<const std::string_view> choices = {};  // for ValueKind::choice

private:
    // Defined before the members that call it: clang evaluates the constant declarations
    // below only with a template it has already seen defined.
    template <class T>
    constexpr OptionSpec With(T OptionSpec::*member, T v) const {
        OptionSpec spec = *this;
        spec.*member = v;
        return spec;
    }

public:
    constexpr bool TakesValue() const { return value != nullptr; }

    constexpr OptionSpec Required() const {
        return With(&OptionSpec::synopsis, InSynopsis::required);
    }
    constexpr OptionSpec Hidden() const { return With(&OptionSpec::synopsis, InSynopsis::hidden); }
    constexpr OptionSpec Files() const { return With(&OptionSpec::kind, ValueKind::file); }
    constexpr OptionSpec Sections() const { return With(&OptionSpec::kind, ValueKind::section); }
    constexpr OptionSpec Help(std::string_view text) const { return With(&OptionSpec::help, text); }
    constexpr OptionSpec Excludes(std::string_view letters, std::string_view message = {}) const {
        OptionSpec spec = *this;
        spec.groups = letters;
        spec.conflict = message;
        return spec;
    }
    constexpr OptionSpec OneOf(std::span<const std::string_view> words) const {
        OptionSpec spec = *this;
        spec.kind = ValueKind::choice;
        spec.choices = words;
        return spec;
    }

};

constexpr OptionSpec FlagOption(std::string_view name, bool ParsedOptions::*field,
                                std::string_view help) {
    OptionSpec spec;
    spec.name = name;
    spec.flag = field;
    spec.help = help;
    return spec;
}

constexpr OptionSpec ValueOption(std::string_view name,
                                 std::optional<std::string> ParsedOptions::*field,
                                 std::string_view metavar, std::string_view help) {
    OptionSpec spec;
    spec.name = name;
    spec.value = field;
    spec.metavar = metavar;
    spec.help = help;
    return spec;
}

inline constexpr std::string_view kEncodingWords[] = {"auto", "gbk", "utf-8"};

// The declarations that several commands share.
inline constexpr OptionSpec kConfigOption =
    ValueOption("--config", &ParsedOptions::config, "FILE",
                "the DDR configuration file to use instead of the remembered one (- is "
                "standard input)")
        .Files();
// --config of the commands that change the file or read the terminal.
inline constexpr OptionSpec kConfigFileOption = kConfigOption.Help(
    "the DDR configuration file to use instead of the remembered one (a file: standard "
    "input cannot be used here)");
inline constexpr OptionSpec kEncodingOption =
    ValueOption("--encoding", &ParsedOptions::encoding, "E",
                "the reading of the file, its structure and names: gbk (code page 936, as a "
                "Chinese Windows reads it), utf-8 (byte by byte, as a Western Windows reads it) "
                "or auto (default: valid UTF-8 byte by byte, any other as GBK); a set-up the two "
                "give another block is written only with gbk or utf-8; names are printed in "
                "UTF-8")
        .OneOf(kEncodingWords);
// The two targets of a write (write, pick).
inline constexpr OptionSpec kFirstOption =
    ValueOption("--first", &ParsedOptions::first, "F", "the target file of the block at byte 16")
        .Files();
inline constexpr OptionSpec kSecondOption = ValueOption("--second", &ParsedOptions::second, "F",
                                                        "the target file of the block at byte 3840")
                                                .Files();
inline constexpr OptionSpec kJsonOption =
    FlagOption("--json", &ParsedOptions::json, "print one JSON object");
inline constexpr OptionSpec kAllowDeviceOption =
    FlagOption("--allow-device", &ParsedOptions::allowDevice,
               "write a target that is not a regular file (a device such as a card reader, "
               "a FIFO)");
inline constexpr OptionSpec kDryRunOption =
    FlagOption("--dry-run", &ParsedOptions::dryRun, "print what would change and write nothing");

inline constexpr OptionSpec kVerifyOption =
    FlagOption("--verify", &ParsedOptions::verify,
               "read the blocks back after the write and fail when they differ")
        .Excludes("v", "--dry-run writes nothing, so there is nothing to --verify");

// The help of the options that every command takes, which no declaration binds: the
// parser itself handles them.
inline constexpr std::string_view kQuietHelp =
    "print only errors on standard error, no warnings or notes";
inline constexpr std::string_view kHelpHelp = "print this help";

// The options of `specs` as a synopsis shows them, each after a blank:
// " [--first F] --name NAME [--dry-run | --verify]".
std::string OptionSynopsis(std::span<const OptionSpec> specs);

// The result of parsing: the options, or the exit code to end with. "--help" (or "-h")
// anywhere prints the command's help on standard output (exit 0); "-q"/"--quiet" anywhere
// sets SetQuiet. An unknown option (with the nearest declared ones suggested), one given
// twice, a missing value, a value that starts with '-' given as the next argument (it is
// taken for a forgotten value: "--opt=-value" gives such a value), two options that
// exclude each other, a required option left out or a wrong number of positional
// arguments prints the problem and a one-line hint on standard error (exit 2).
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

// The declaration of `name` in `specs`, or null.
const OptionSpec* FindOption(std::span<const OptionSpec> specs, std::string_view name);

// The problem with taking `next` as the value of the option `name` given without '=':
// an option-like word ("--dry-run", "-q") is a forgotten value, not a value. Empty when
// `next` may be the value.
Utf8Text NextArgumentAsValue(std::string_view name, std::string_view next);

// "did you mean 'a' or 'b'?" for the words of `known` nearest to `word` (case ignored)
// within a typing error, or empty when none is that near.
Utf8Text DidYouMean(std::string_view word, std::span<const std::string_view> known);
