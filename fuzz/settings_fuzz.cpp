// Fuzzes the reader of the tool settings file: the input is the file's bytes, read by
// LoadToolSettings as every run reads it. The remembered path it gives is at most 259
// bytes, holds no NUL or line break, is what a lookup of the file's text gives, and is
// the default when the file has no such key; a path that the writer writes comes back
// the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/brantelstate.h"
#include "app/settings.h"
#include "ini/inifile.h"
#include "ini/inifile_write.h"

#include "fuzz_check.h"
#include "fuzz_tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzTempFile temp(".ini");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    temp.Write(data, size);
    CBrantelState state;
    state.m_strConfigFile = "default.ini";
    LoadToolSettings(state, temp.path);
    const std::string& path = state.m_strConfigFile;
    FUZZ_CHECK(path.size() < TOOL_SETTINGS_PATH_SIZE);
    FUZZ_CHECK(path.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos);
    const platform::IniFile file = platform::IniFile::FromBytes(bytes);
    FUZZ_CHECK(path == file.GetString(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, "default.ini",
                                      TOOL_SETTINGS_PATH_SIZE));
    if (file.FindEntry(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY) == nullptr) {
        FUZZ_CHECK(path == "default.ini");
    }
    // What the writer makes of the file with this path in it reads back as that path,
    // when the path is one a later run can read back (no blanks at its ends, no quotes
    // around it).
    if (!path.empty() && path.front() > ' ' && path.back() > ' ' && path.front() != '"' &&
        path.front() != '\'') {
        const std::optional<std::string> written =
            platform::ApplyProfileWrite(bytes, TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, path);
        const std::string_view after = written ? std::string_view(*written) : bytes;
        FUZZ_CHECK(platform::IniFile::FromBytes(after).GetString(
                       TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, "", TOOL_SETTINGS_PATH_SIZE) ==
                   path);
    }
    return 0;
}
