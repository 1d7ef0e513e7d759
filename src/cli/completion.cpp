#include "cli/completion.h"

#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/ddrinfo.h"
#include "frontend/print.h"

namespace {

// A line of `--complete options`, with the fields of its declaration.
void PrintOption(const OptionSpec& spec, std::span<const OptionSpec> all) {
    std::string_view value = "-";
    if (spec.TakesValue()) {
        switch (spec.kind) {
            case ValueKind::text:
                value = "text";
                break;
            case ValueKind::file:
                value = "file";
                break;
            case ValueKind::section:
                value = "section";
                break;
            case ValueKind::choice:
                value = "choice";
                break;
        }
    }
    std::string words, excludes;
    for (const std::string_view word : spec.choices) {
        words += (words.empty() ? "" : " ") + std::string(word);
    }
    for (const OptionSpec& other : all) {
        bool shared = false;
        for (const char letter : spec.groups) {
            shared = shared || other.groups.find(letter) != std::string_view::npos;
        }
        if (shared && &other != &spec) {
            excludes += (excludes.empty() ? "" : " ") + std::string(other.name);
        }
    }
    Out("%s\t%s\t%s\t%s\t%s\n", Utf8Text::Ascii(spec.name), Utf8Text::Ascii(value),
        Utf8Text::Ascii(words), Utf8Text::Ascii(excludes), SanitizeUtf8(spec.help));
}

// The lines of the options the parser takes for every command.
void PrintCommonOptions(bool version) {
    Out("-q\t-\t\t--quiet\t%s\n--quiet\t-\t\t-q\t%s\n", Utf8Text::Ascii(kQuietHelp),
        Utf8Text::Ascii(kQuietHelp));
    Out("-h\t-\t\t--help\t%s\n--help\t-\t\t-h\t%s\n", Utf8Text::Ascii(kHelpHelp),
        Utf8Text::Ascii(kHelpHelp));
    if (version) {
        Out("--version\t-\t\t\tprint the version\n");
    }
}

int Options(std::span<char* const> args) {
    if (args.empty() || std::string_view(args[0]) == ",") {
        for (const OptionSpec& spec : kBatchOptions) {
            PrintOption(spec, kBatchOptions);
        }
        PrintCommonOptions(args.empty());
        return EXIT_OK;
    }
    const Command* command = FindCommand(args[0]);
    if (command == nullptr) {
        return EXIT_USAGE;
    }
    for (const OptionSpec& spec : command->options) {
        PrintOption(spec, command->options);
    }
    PrintCommonOptions(false);
    return EXIT_OK;
}

int Operands(std::span<char* const> args) {
    const Command* command = args.empty() ? nullptr : FindCommand(args[0]);
    if (command == nullptr) {
        return EXIT_USAGE;
    }
    std::string_view operands = command->operands;
    while (!operands.empty()) {
        const std::size_t blank = operands.find(' ');
        const OperandKind kind = OperandKindOf(operands.substr(0, blank));
        Out("%s%s\n", Utf8Text::Ascii(kind.kind), kind.repeats ? Utf8Text("...") : Utf8Text());
        operands =
            blank == std::string_view::npos ? std::string_view() : operands.substr(blank + 1);
    }
    return EXIT_OK;
}

}  // namespace

int RunCompletion(std::span<char* const> args) {
    const std::string_view question = args.empty() ? std::string_view() : args[0];
    const std::span<char* const> rest = args.empty() ? args : args.subspan(1);
    if (question == "commands") {
        for (const Command* command : AllCommands()) {
            if (InThisBuild(*command)) {
                Out("%s\t%s\n", Utf8Text::Ascii(command->name), SanitizeUtf8(command->summary));
            }
        }
        return EXIT_OK;
    }
    if (question == "options") {
        return Options(rest);
    }
    if (question == "operands") {
        return Operands(rest);
    }
    if (question == "registers") {
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            Out("%s\n", RegisterKeyName(k));
        }
        return EXIT_OK;
    }
    if (question == "sections") {
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            Out("%s\n", SectionName(i));
        }
        return EXIT_OK;
    }
    return EXIT_USAGE;
}
