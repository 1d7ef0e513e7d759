#include "cli/options.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "cli/commands.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "text/editdistance.h"

Utf8Text DidYouMean(std::string_view word, std::span<const std::string_view> known) {
    std::string folded(word);
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t allowed = folded.size() >= 4 ? 2 : 1;
    std::vector<std::string_view> nearest;
    std::size_t best = allowed + 1;
    for (const std::string_view candidate : known) {
        const std::size_t distance = EditDistance(folded, candidate, allowed);
        if (distance < best) {
            nearest.clear();
            best = distance;
        }
        if (distance == best && distance <= allowed) {
            nearest.push_back(candidate);
        }
    }
    if (nearest.empty()) {
        return Utf8Text();
    }
    Utf8Text text = "did you mean ";
    for (std::size_t n = 0; n < nearest.size(); ++n) {
        text += (n == 0                    ? Utf8Text()
                 : n + 1 == nearest.size() ? Utf8Text(" or ")
                                           : Utf8Text(", ")) +
                "'" + Utf8Text::Ascii(nearest[n]) + "'";
    }
    return text + "?";
}

const OptionSpec* FindOption(std::span<const OptionSpec> specs, std::string_view name) {
    for (const OptionSpec& spec : specs) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

Utf8Text NextArgumentAsValue(std::string_view name, std::string_view next) {
    if (next.size() < 2 || next.front() != '-') {
        return Utf8Text();
    }
    const Utf8Text shownName = Shown(name);
    return shownName + " needs a value, and '" + Shown(next) +
           "' is taken for an option, not for its value; nothing was done (give " + shownName +
           "=" + Shown(next) + " for a value that starts with '-')";
}

namespace {

// The usage error for an option that `specs` does not declare, with the nearest ones.
int UnknownOption(std::string_view command, std::string_view name,
                  std::span<const OptionSpec> specs) {
    std::vector<std::string_view> names = {"--help", "--quiet"};
    for (const OptionSpec& spec : specs) {
        names.push_back(spec.name);
    }
    Utf8Text problem = "unknown option '" + Shown(name) + "'";
    if (const Utf8Text guess = DidYouMean(name, names); !guess.empty()) {
        problem += "; " + guess;
    }
    return UsageError(command, problem);
}

// The usage error for the first two of the `given` options that share a group letter;
// EXIT_OK when no two do.
int ExclusiveOptions(std::string_view command, const std::vector<const OptionSpec*>& given) {
    for (std::size_t a = 0; a < given.size(); ++a) {
        for (std::size_t b = a + 1; b < given.size(); ++b) {
            const OptionSpec& one = *given[a];
            const OptionSpec& other = *given[b];
            bool shared = false;
            for (const char letter : one.groups) {
                shared = shared || other.groups.find(letter) != std::string_view::npos;
            }
            if (!shared) {
                continue;
            }
            const std::string_view message =
                !other.conflict.empty() ? other.conflict : one.conflict;
            if (!message.empty()) {
                return UsageError(command, Utf8Text::Ascii(message));
            }
            return UsageError(command, Utf8Text::Ascii(one.name) + " and " +
                                           Utf8Text::Ascii(other.name) + " exclude each other");
        }
    }
    return EXIT_OK;
}

}  // namespace

ParseResult ParseOptions(std::string_view command, std::span<char* const> args,
                         std::span<const OptionSpec> specs, std::size_t positionalCount,
                         std::string_view positionalName) {
    ParsedOptions options;
    std::vector<const OptionSpec*> given;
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
        const OptionSpec* spec = FindOption(specs, name);
        if (spec == nullptr) {
            return {std::nullopt, UnknownOption(command, name, specs)};
        }
        for (const OptionSpec* earlier : given) {
            if (earlier == spec) {
                return {std::nullopt, UsageError(command, Shown(name) + " is given twice")};
            }
        }
        given.push_back(spec);
        if (!spec->TakesValue()) {
            if (eq != std::string_view::npos) {
                return {std::nullopt, UsageError(command, Shown(name) + " takes no value")};
            }
            options.*(spec->flag) = true;
            continue;
        }
        if (eq != std::string_view::npos) {
            options.*(spec->value) = std::string(arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            if (const Utf8Text problem = NextArgumentAsValue(name, args[i + 1]); !problem.empty()) {
                return {std::nullopt, UsageError(command, problem)};
            }
            options.*(spec->value) = std::string(args[++i]);
        } else {
            return {std::nullopt, UsageError(command, Shown(name) + " needs a value")};
        }
    }
    if (const int rc = ExclusiveOptions(command, given); rc != EXIT_OK) {
        return {std::nullopt, rc};
    }
    for (const OptionSpec& spec : specs) {
        const bool isGiven =
            spec.TakesValue() ? (options.*(spec.value)).has_value() : options.*(spec.flag);
        if (spec.synopsis == InSynopsis::required && !isGiven) {
            return {std::nullopt,
                    UsageError(command, "missing " + Utf8Text::Ascii(spec.name) +
                                            (spec.TakesValue() ? " " + Utf8Text::Ascii(spec.metavar)
                                                               : Utf8Text()))};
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
        if (spec.TakesValue()) {
            text += " " + std::string(spec.metavar);
        }
        return text;
    };
    // The letter that groups an option with its alternatives in the synopsis.
    const auto groupOf = [](const OptionSpec& spec) {
        return spec.groups.empty() ? '\0' : spec.groups.front();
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
        const char group = groupOf(spec);
        if (group != 0) {
            bool first = true;
            for (std::size_t j = 0; j < i && first; ++j) {
                first = groupOf(specs[j]) != group;
            }
            if (!first) {
                continue;
            }
            std::string alternatives;
            for (std::size_t j = i; j < specs.size(); ++j) {
                if (groupOf(specs[j]) == group && specs[j].synopsis != InSynopsis::hidden) {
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
