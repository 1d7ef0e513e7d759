#include "cli/options.h"

#include <cstdio>

#include "cli/commands.h"
#include "frontend/output.h"
#include "frontend/print.h"

ParseResult ParseOptions(std::string_view command, std::span<char* const> args,
                         std::span<const OptionSpec> specs, std::size_t positionalCount,
                         std::string_view positionalName) {
    ParsedOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            options.positionals.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            PrintHelp(command);
            return {std::nullopt, EXIT_OK};
        }
        if (arg == "--quiet" || arg == "-q") {
            SetQuiet(true);
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : specs) {
            if (s.name == name) {
                spec = &s;
            }
        }
        if (spec == nullptr) {
            return {std::nullopt, UsageError(command, "unknown option '" + Shown(name) + "'")};
        }
        if (options.Has(name)) {
            return {std::nullopt, UsageError(command, Shown(name) + " is given twice")};
        }
        if (!spec->takesValue) {
            if (eq != std::string_view::npos) {
                return {std::nullopt, UsageError(command, Shown(name) + " takes no value")};
            }
            options.flags.emplace(name);
            continue;
        }
        if (eq != std::string_view::npos) {
            options.values.emplace(name, arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            options.values.emplace(name, args[++i]);
        } else {
            return {std::nullopt, UsageError(command, Shown(name) + " needs a value")};
        }
    }
    if (positionalCount != kAnyPositionalCount && options.positionals.size() != positionalCount) {
        Utf8Text problem;
        if (positionalCount == 0) {
            problem = "unexpected argument '" + Shown(options.positionals.front()) + "'";
        } else if (options.positionals.size() < positionalCount) {
            problem = "missing " + Utf8Text::Ascii(positionalName);
        } else {
            problem = "takes one " + Utf8Text::Ascii(positionalName) + ", not '" +
                      Shown(options.positionals[positionalCount]) + "' as well";
        }
        return {std::nullopt, UsageError(command, problem)};
    }
    return {std::move(options), EXIT_OK};
}

std::string OptionSynopsis(std::span<const OptionSpec> specs) {
    const auto word = [](const OptionSpec& spec) {
        std::string text(spec.name);
        if (spec.takesValue) {
            text += " " + std::string(spec.metavar);
        }
        return text;
    };
    std::string out;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec& spec = specs[i];
        if (spec.synopsis == InSynopsis::hidden) {
            continue;
        }
        if (spec.synopsis == InSynopsis::required) {
            out += " " + word(spec);
            continue;
        }
        // An option of a group stands with the others of the group, where the first is.
        if (spec.group != 0) {
            bool first = true;
            for (std::size_t j = 0; j < i && first; ++j) {
                first = specs[j].group != spec.group;
            }
            if (!first) {
                continue;
            }
            std::string alternatives;
            for (std::size_t j = i; j < specs.size(); ++j) {
                if (specs[j].group == spec.group && specs[j].synopsis != InSynopsis::hidden) {
                    alternatives += (alternatives.empty() ? "" : " | ") + word(specs[j]);
                }
            }
            out += " [" + alternatives + "]";
            continue;
        }
        out += " [" + word(spec) + "]";
    }
    return out;
}
