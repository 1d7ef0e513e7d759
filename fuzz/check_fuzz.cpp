// Fuzzes 'brantel check' in-process: the input (its first byte picks how names are read:
// auto, GBK or UTF-8; the rest is the file's bytes, held in memory as a read of the file
// holds them) is opened by DdrConfig as the command opens a file, and the linter reports
// on it. Each finding must be well-formed UTF-8,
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
    DdrConfig config;
    config.Open("fuzz.ini",
                platform::IniFile::FromOwnedBytes(
                    std::string(reinterpret_cast<const char*>(data + 1), size - 1)),
                kEncodings[data[0] % 3], true);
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
