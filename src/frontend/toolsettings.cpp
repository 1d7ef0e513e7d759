#include "frontend/toolsettings.h"

#include "app/settings.h"
#include "ddr/ddrinfo.h"
#include "frontend/print.h"
#include "ini/inifile.h"
#include "ini/inifile_write.h"
#include "platform/fullpath.h"

namespace {

// The path a later run reads back when `path` is remembered: the value written by the
// profile writer, read with the reader's buffer.
std::string ReadBackPath(const std::string& path) {
    const std::optional<std::string> written = platform::ApplyProfileWrite(
        std::nullopt, TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, path);
    return platform::IniFile::FromBytes(written.value_or(std::string()))
        .GetString(TOOL_SETTINGS_SECTION, TOOL_SETTINGS_KEY, "", TOOL_SETTINGS_PATH_SIZE);
}

// True when `text` holds bytes no text file has: NUL, or control bytes other than the
// blanks and line breaks.
bool LooksBinary(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' &&
            b != 0x1A) {
            return true;
        }
    }
    return false;
}

bool HasDdrSection(const platform::IniFile& file) {
    // One pass over the file, as the loader reads it: no sections are built.
    static const platform::IniFile::NameList sections(g_pszDdrSections);
    static const platform::IniFile::NameList noKeys(std::span<const char* const>{});
    bool found = false;
    file.ReadTable(sections, noKeys, [&found](std::size_t, platform::IniFile::TableRow) {
        found = true;
    });
    return found;
}

}  // namespace

PathToRemember CheckPathToRemember(const std::string& given, bool force) {
    PathToRemember check;
    if (given.find_first_of("\r\n") != std::string::npos) {
        check.error = "brantel: a path with a line break cannot be remembered";
        return check;
    }
    check.path = platform::AbsolutePath(given);
    if (check.path.empty()) {
        check.error = "brantel: " + Shown(given) + ": cannot make an absolute path";
        return check;
    }
    const Utf8Text shown = Shown(check.path);
    // Only the first 259 bytes of a remembered path are read back: a longer one would
    // name another file at the next start, so it is refused instead of cut.
    if (check.path.size() >= TOOL_SETTINGS_PATH_SIZE) {
        check.error = "brantel: " + shown + ": the path is " + Utf8Text::Number(check.path.size()) +
                      " bytes long; at most " + Utf8Text::Number(TOOL_SETTINGS_PATH_SIZE - 1) +
                      " bytes can be remembered";
        return check;
    }
    if (const std::string back = ReadBackPath(check.path); back != check.path) {
        check.error = "brantel: '" + shown + "': later runs would read the path back as '" +
                      Shown(back) +
                      "' (blanks at its end are not kept), so it cannot be remembered";
        return check;
    }
    // A file that cannot be read now would fail every later run: refuse it here.
    std::string why;
    const platform::IniFile file = platform::IniFile::FromFile(check.path, why);
    if (!file.Exists()) {
        check.error = "brantel: " + shown + ": cannot read the DDR configuration file: " + Shown(why);
        return check;
    }
    // Later runs load only a path with lower-case "ini" in it: any other would be
    // remembered for nothing and fail every run after.
    if (!IsUsablePath(check.path)) {
        const Utf8Text unloaded = shown + " does not contain lower-case \"ini\" (\"INI\" or \"Ini\" "
                                     "is not it), which is what later runs look for before "
                                     "they load a remembered file";
        if (!force) {
            check.error = "brantel: " + unloaded +
                          ", so it would never be loaded; rename it, or give --force to "
                          "remember it all the same";
            return check;
        }
        check.warnings.push_back("warning: " + unloaded +
                                 "; it will not be loaded and batch runs will not happen");
    }
    if (LooksBinary(file.Text())) {
        check.warnings.push_back("warning: " + shown +
                                 " is not a text file (it holds NUL or other control bytes); "
                                 "it is not a DDR configuration file");
    } else if (!HasDdrSection(file)) {
        check.warnings.push_back("warning: " + shown +
                                 " has no DDR_CONFIG_ section (DDR_CONFIG_0001 to "
                                 "DDR_CONFIG_0256): no set-up will be listed or written");
    }
    return check;
}
