// check: the findings of the linter, as lines of text or one JSON object.
#include <cstdio>
#include <functional>
#include <string>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "ddr/lint.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/escape.h"
#include "text/utf8.h"

namespace {

// Prints each finding as a line of text ("FILE:LINE: text"), control bytes of names and
// paths escaped.
class TextPrinter {
public:
    explicit TextPrinter(const DdrConfig& config) : m_file(Shown(config.Path())) {}

    void operator()(const CheckFinding& f) const {
        const Utf8Text text = EscapeControlBytes(f.text);
        if (f.line == 0) {
            Out("%s: %s\n", m_file, text);
        } else {
            Out("%s:%u: %s\n", m_file, f.line, text);
        }
    }

private:
    Utf8Text m_file;
};

// Prints one JSON object, the file and its findings, each with file, line (null for the
// whole file), kind and text: the start at once, each finding as it comes, the end by
// Finish.
class JsonPrinter {
public:
    explicit JsonPrinter(const DdrConfig& config)
        : m_file(JsonFileName(config.Path())) {
        Out("{\"config\": \"%s\", \"findings\": [", m_file);
    }

    void operator()(const CheckFinding& f) {
        const Utf8Text line = f.line == 0 ? Utf8Text("null") : Utf8Text::Number(f.line);
        Out("%s{\"file\": \"%s\", \"line\": %s, \"kind\": \"%s\", \"text\": \"%s\"}",
            m_bFirst ? Utf8Text() : Utf8Text(", "), m_file, line, Utf8Text::Ascii(f.kind),
            JsonEscape(SanitizeUtf8(f.text)));
        m_bFirst = false;
    }

    static void Finish() { Out("]}\n"); }

private:
    Utf8Text m_file;
    bool m_bFirst = true;
};

}  // namespace

int RunCheck(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    DdrConfig& config = run.config;
    std::size_t findings = 0;
    if (options.json) {
        JsonPrinter print(config);
        findings = CheckDdrConfig(config, std::ref(print));
        JsonPrinter::Finish();
    } else {
        findings = CheckDdrConfig(config, TextPrinter(config));
        if (findings != 0) {
            Note(Utf8Text::Number(findings) +
                 (findings == 1 ? Utf8Text(" finding") : Utf8Text(" findings")) + " in " +
                 Shown(config.Path()));
        }
    }
    return findings == 0 ? EXIT_OK : EXIT_FAILED;
}

namespace {

constexpr OptionSpec kOptions[] = {
    kConfigOption,
    kEncodingOption,
    kJsonOption.Help(
        "print one JSON object: the file and its findings, each with its line, kind and "
        "text (the kinds are listed in the manual page, brantel(1))"),
};

}  // namespace

extern const Command kCheckCommand = {
    .name = "check",
    .run = RunCheck,
    .options = kOptions,
    .operands = "[FILE...]",
    .configOperands = kAnyPositionalCount,
    .needs = Needs::file,
    .loadFailureExit = EXIT_USAGE,
    .outputFailureExit = EXIT_USAGE,
    .help =
        "    Reports, as FILE:LINE: text, what makes a write wrong or surprising: unknown,\n"
        "    missing, duplicate or malformed keys and values, shared, missing or overlong\n"
        "    names, a comment inside a name, NUL bytes, sections never read, DDR keys in\n"
        "    other sections, no set-up. Each FILE is checked in turn (--config FILE or the\n"
        "    remembered file when none is given), its findings under its name; with --json\n"
        "    one object a line per file. Exit 0 all clean, 1 findings, 2 usage, a file it\n"
        "    cannot read (the others are still checked) or output it cannot write.\n",
    .summary = "report what makes a write wrong or surprising",
};
