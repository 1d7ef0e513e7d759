// Fuzzes 'brantel check' in-process: the input (its first byte picks how names are read:
// auto, GBK or UTF-8; the rest is the file) is written to a file that DdrConfig opens as
// the command does, and the linter reports on it. Each finding must be well-formed UTF-8,
// come in the order of the lines, and show safely on one line as text (escaped) and as a
// JSON string; every display name must convert to UTF-8 that shows the same way. (The
// text of a finding may quote a line break: a GBK lead byte takes the next byte, so a
// double-byte line can hold one.)
#include <cstdint>
#include <string>
#include <string_view>

#include "ddr/config.h"
#include "ddr/lint.h"
#include "frontend/common.h"
#include "text/escape.h"
#include "text/utf8.h"

#include "fuzz_check.h"
#include "fuzz_tempfile.h"
#include "fuzz_text.h"

namespace {

constexpr NameEncoding kEncodings[] = {NameEncoding::autoDetect, NameEncoding::gbk,
                                       NameEncoding::utf8};

void CheckShown(const Utf8Text& utf8) {
    FUZZ_CHECK(IsValidUtf8(utf8));
    const std::string escaped = EscapeControlBytes(utf8).str();
    FUZZ_CHECK(IsSafeText(escaped) && escaped.find('\n') == std::string::npos);
    FUZZ_CHECK(IsJson("\"" + JsonEscape(utf8).str() + "\""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const FuzzTempFile temp(".ini");
    temp.Write(data + 1, size - 1);
    DdrConfig config;
    Utf8Text problem;
    if (!config.Open(temp.path, kEncodings[data[0] % 3], true, problem)) {
        CheckShown(problem);
        return 0;
    }
    unsigned lastLine = 0;
    const std::size_t findings = CheckDdrConfig(config, [&](const CheckFinding& f) {
        FUZZ_CHECK(f.kind != nullptr && *f.kind != '\0');
        FUZZ_CHECK(f.line == 0 || f.line >= lastLine);
        FUZZ_CHECK(f.line <= size + 1);
        lastLine = f.line == 0 ? lastLine : f.line;
        FUZZ_CHECK(IsValidUtf8(f.text));
        CheckShown(SanitizeUtf8(f.text));
    });
    FUZZ_CHECK(findings <= 8 * (size + 1));
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        CheckShown(config.DisplayName(i));
        FUZZ_CHECK(IsSafeText(DescribeSetUp(config, i)));
    }
    return 0;
}
