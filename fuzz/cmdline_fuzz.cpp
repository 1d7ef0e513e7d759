// Fuzzes the command line text: skipping the program name in the code pages the tool
// meets (936, 1252, 65001) and cutting the rest into its comma-terminated fields.
//
// Input layout: the first byte chooses the code page, the rest is the command line.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/batch.h"
#include "platform/cmdline.h"
#include "platform/codepage.h"

#include "fuzz_check.h"

namespace {

constexpr unsigned kCodePages[] = {936, 1252, platform::CodePage::kUtf8};
const char kUnset[] = "\x01unset";

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The rest after the program name is a suffix of the line that starts with no blank, and
// the blanks before it follow the program name on a character boundary.
void CheckSkip(std::string_view line, std::string_view rest, platform::CodePage cp) {
    FUZZ_CHECK(rest.size() <= line.size());
    FUZZ_CHECK(rest.data() + rest.size() == line.data() + line.size());
    if (rest.empty())
        return;
    const std::size_t p = line.size() - rest.size();
    FUZZ_CHECK(p > 0 && !IsBlank(rest.front()) && IsBlank(line[p - 1]));
    std::size_t blanks = p;
    while (blanks > 0 && IsBlank(line[blanks - 1])) --blanks;
    bool boundary = false;
    for (std::size_t pos = 0; pos < p; pos = cp.Next(line, pos)) {
        if (pos >= blanks) {
            boundary = true;
            break;
        }
    }
    FUZZ_CHECK(boundary);
}

// The fields stand at the start of the text, each followed by its comma, with no comma
// inside; members without a field keep what they held.
void CheckSplit(std::string_view text) {
    CBrantelState state;
    state.m_strTargetFile1 = state.m_strTargetFile2 = state.m_strBatchSection = kUnset;
    SplitCommandLine(state, text);
    const std::string* fields[] = {&state.m_strTargetFile1, &state.m_strTargetFile2,
                                   &state.m_strBatchSection};
    std::size_t commas = 0;
    for (const char c : text) commas += c == ',';
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= commas) {
            FUZZ_CHECK(*fields[i] == kUnset);
            continue;
        }
        const std::string& field = *fields[i];
        FUZZ_CHECK(field.find(',') == std::string::npos);
        FUZZ_CHECK(text.substr(pos, field.size()) == field);
        FUZZ_CHECK(pos + field.size() < text.size() && text[pos + field.size()] == ',');
        pos += field.size() + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const platform::CodePage cp(kCodePages[data[0] % std::size(kCodePages)]);
    const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view rest = platform::SkipProgramName(line, cp);
    CheckSkip(line, rest, cp);
    CheckSplit(rest);
    CheckSplit(line);
    return 0;
}
