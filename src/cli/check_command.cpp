// check: the findings of the linter, as lines of text or one JSON object.
#include <cstdio>
#include <functional>
#include <string>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/print.h"
#include "ddr/config.h"
#include "ddr/lint.h"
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
        : m_file(JsonEscape(FromNative(config.Path()))) {
        Out("{\"config\": \"%s\", \"findings\": [", m_file);
    }

    void operator()(const CheckFinding& f) {
        const Utf8Text line = f.line == 0 ? Utf8Text("null") : Utf8Text::Number(f.line);
        Out("%s{\"file\": \"%s\", \"line\": %s, \"kind\": \"%s\", \"text\": \"%s\"}",
            m_first ? Utf8Text() : Utf8Text(", "), m_file, line, Utf8Text::Ascii(f.kind),
            JsonEscape(SanitizeUtf8(f.text)));
        m_first = false;
    }

    static void Finish() { Out("]}\n"); }

private:
    Utf8Text m_file;
    bool m_first = true;
};

}  // namespace

int RunCheck(std::span<char* const> args) {
    // 1 means a result, so output that does not reach standard output is trouble: 2.
    SetOutputFailureExitCode(EXIT_USAGE);
    static constexpr OptionSpec kSpecs[] = {kConfigOption, kEncodingOption, {"--json", false}};
    ParseResult parsed = ParseOptions("check", args, kSpecs, 0, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    DdrConfig config;
    if (LoadConfig("check", *parsed.options, config, false) != EXIT_OK) {
        // As linters do: 1 is kept for findings, so a file that cannot be checked is 2.
        return EXIT_USAGE;
    }
    std::size_t findings = 0;
    if (parsed.options->Has("--json")) {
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

