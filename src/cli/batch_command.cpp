#include "cli/batch_command.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/settings.h"
#include "cli/commands.h"
#include "cli/config_options.h"
#include "cli/options.h"
#include "cli/pick_command.h"
#include "ddr/config.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/toolsettings.h"
#include "frontend/write.h"
#include "pick/pick.h"
#include "platform/codepage.h"
#include "text/escape.h"

namespace {

// What SplitCommandLine leaves in a field the line does not have: no argument holds a NUL.
const std::string kNoField("\0", 1);

// Explains why `state`, split from `text` (joined from `arguments` arguments), names no
// section; returns EXIT_USAGE.
int NoBatchSection(const CBrantelState& state, const std::string& text, std::size_t arguments) {
    const Utf8Text shown = Shown(text);
    // Arguments are joined with a blank each: one after a comma lands in the next field.
    const std::string& section = state.m_strBatchSection;
    if (arguments > 1 && section != kNoField && !section.empty() &&
        (section.front() == ' ' || section.find(' ') != std::string::npos)) {
        return UsageError("", "'" + Shown(section) + "' is not a section name: the line was " +
                                  "given as " + Utf8Text::Number(arguments) +
                                  " arguments, which are joined with a blank between them, "
                                  "and the blank became part of the field; give the line as "
                                  "one argument without blanks after its commas "
                                  "(FIRST,SECOND,SECTION,)");
    }
    if (state.m_strBatchSection == kNoField) {
        return UsageError("", "no section field in '" + shown +
                                  "' (a batch line is FIRST,SECOND,SECTION, with a comma after "
                                  "each field)");
    }
    if (state.m_strBatchSection.empty()) {
        return UsageError("", "the section field, the third of '" + shown +
                                  "', is empty: name a section (DDR_CONFIG_0001 to "
                                  "DDR_CONFIG_0256)");
    }
    return UsageError("", "'" + Shown(state.m_strBatchSection) +
                              "' is not a section name (DDR_CONFIG_0001 to DDR_CONFIG_0256)");
}

// The first word of the text after the last comma of `text` that spells an option
// ("--dry-run", "-q": a '-' and then a letter or '-'), or empty. Such text is not a field,
// so the batch run would ignore it; an option there is a mistake of quoting.
std::string_view OptionAfterLastComma(std::string_view text) {
    const std::size_t comma = platform::CodePage::Active().FindLast(text, ',');
    if (comma == std::string_view::npos) {
        return {};
    }
    std::string_view rest = text.substr(comma + 1);
    while (!rest.empty()) {
        const std::size_t begin = rest.find_first_not_of(" \t");
        if (begin == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(begin);
        const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
        if (word.size() >= 2 && word[0] == '-' &&
            (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])))) {
            return word;
        }
        rest.remove_prefix(word.size());
    }
    return {};
}

}  // namespace

int RunBatchLine(std::span<char* const> args, std::span<char* const> globals) {
    // The line is every argument up to the first later one that starts with '-'.
    std::size_t lineEnd = args.empty() ? 0 : 1;
    while (lineEnd < args.size() && args[lineEnd][0] != '-') {
        ++lineEnd;
    }
    std::string text;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        text += (i == 0 ? "" : " ") + std::string(args[i]);
    }
    std::vector<char*> optionArgs(globals.begin(), globals.end());
    optionArgs.insert(optionArgs.end(), args.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                      args.end());
    ParseResult parsed = ParseOptions("", optionArgs, kBatchOptions, 0, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    if (text.empty()) {
        return UsageError("",
                          "nothing to do: give a batch line FIRST,SECOND,SECTION, or a "
                          "command");
    }

    if (const int rc = CheckArgumentsInCodePage(""); rc != EXIT_OK) {
        return rc;
    }
    if (const std::string_view option = OptionAfterLastComma(text); !option.empty()) {
        return UsageError("", "'" + EscapeControlBytes(option) +
                                  "' stands inside the batch line, after its last comma, "
                                  "where it would be ignored: give options as arguments of "
                                  "their own after the line; nothing is written");
    }

    CBrantelState state;
    LoadBrantelSettings(state);
    state.m_strBatchSection = kNoField;
    SplitCommandLine(state, text);
    // Without a section the dialog opens for the line; on a terminal, so does pick.
    if ((state.m_strBatchSection == kNoField || state.m_strBatchSection.empty()) &&
        !options.dryRun && !options.verify && OnTerminal()) {
        return RunPickForCommandLine(state, options);
    }
    if (!options.config && !IsUsablePath(state.m_strConfigFile)) {
        return UsageError("", "no usable DDR configuration file is remembered in " +
                                  ToolSettingsPlaces() +
                                  " (the path must contain \"ini\"; remember one with 'brantel "
                                  "use FILE', or give --config FILE)");
    }
    const int index = FindDdrSection(state.m_strBatchSection);
    if (index < 0) {
        return NoBatchSection(state, text, lineEnd);
    }

    DdrConfig config;
    if (const int rc = LoadConfig("", options, config, true); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireOneReading(config, index); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireSection(config, index); rc != EXIT_OK) {
        return rc;
    }
    return WriteSetUp(config, index, state.m_strTargetFile1, state.m_strTargetFile2, options.dryRun,
                      options.verify, TargetKindsOf(options.allowDevice));
}
