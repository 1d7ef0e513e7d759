/*
 * Changes the name or registers of one section of a configuration file and checks the outcome
 * before and after writing. The edits are made on a copy of the file's bytes in memory, while a
 * second table notes what the request should lead to. The file is replaced only when the edited
 * text reads as exactly that table; it is then loaded again, and on a mismatch the old bytes are
 * put back. A dry run, or an edit that changes no byte, ends once the differences are printed.
 */
#include "ddr/edit.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/output.h"
#include "cli/print.h"
#include "ddr/config.h"
#include "ddr/ddrwrite.h"
#include "ddr/setupdiff.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/inifile_write.h"

namespace {

// The whole content of the file at `path`; false after a message.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) {
        content << in.rdbuf();
    }
    // An empty file passes: copying nothing sets the fail bit of `content`, not of `in`, and
    // `bytes` becomes empty.
    if (!in || in.bad()) {
        Err("brantel: %s: cannot be read\n", Shown(path).c_str());
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

}  // namespace

int WriteSetUpRequest(const DdrConfig& config, int index, const SetUpRequest& request,
                      bool dryRun) {
    // `config` must still hold its file, since the path and, below, the code page are taken from
    // it.
    const std::string& path = config.Path();
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];
    std::string oldBytes;
    if (!ReadWholeFile(path, oldBytes)) {
        return EXIT_FAILED;
    }
    // The edit reads the bytes in the code page the file was loaded in.
    const platform::CodePage codePage = config.File().GetCodePage();
    const SetUpTable oldTable = ReadSetUps(platform::IniFile::FromBytes(oldBytes, codePage));
    SetUpTable expected = oldTable;
    // A reference into `expected`: setting `wanted` below changes the table that the edited text
    // is compared with.
    SetUpRecord& wanted = expected[static_cast<std::size_t>(index)];

    std::string newBytes = oldBytes;
    const auto write = [&newBytes, section, codePage](std::string_view key,
                                                       std::string_view value) {
        // Each edit parses the bytes afresh, as the edit before it may have moved every later
        // line.
        if (std::optional<std::string> edited = platform::ApplyProfileWrite(
                platform::IniFile::FromBytes(newBytes, codePage), section, key, value)) {
            newBytes = std::move(*edited);
        }
    };
    if (request.name) {
        write(DDR_NAME_KEY, *request.name);
        wanted.name = *request.name;
    }
    for (std::size_t k = 0; k < request.values.size(); ++k) {
        if (request.values[k]) {
            // The file gets the text as given, the expected table its number; the comparison below
            // then shows whether that text really reads as that number.
            write(g_pszDdrRegKeys[k], request.texts[k]);
            wanted.regs[k] = *request.values[k];
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].name.empty() && expected[i].name == wanted.name &&
            i != static_cast<std::size_t>(index)) {
            Note(std::string(section) + " gets the name of " + g_pszDdrSections[i] + " as well");
        }
    }

    const SetUpTable newTable = ReadSetUps(platform::IniFile::FromBytes(newBytes, codePage));
    // Whole tables are compared, so an edit that disturbed another section is caught as well as a
    // value that reads differently.
    if (newTable != expected) {
        Err("brantel: %s: the edited file would not read as asked, so it is left as it "
            "is; what it would read instead:\n%s",
            Shown(path).c_str(),
            FormatSetUpChanges(DiffSetUps(expected, newTable), NamesOf(config), NamesOf(config))
                .c_str());
        return EXIT_FAILED;
    }
    OutText(FormatSetUpChanges(DiffSetUps(oldTable, newTable), NamesOf(config), NamesOf(config))
                .c_str());
    if (dryRun) {
        Note(Shown(path) + " is not changed (--dry-run)");
        return EXIT_OK;
    }
    // Compares bytes, not tables: a value spelled in another way but equal as a number is still
    // written.
    if (newBytes == oldBytes) {
        Note(Shown(path) + " already reads so; it is not changed");
        return EXIT_OK;
    }
    if (const platform::FileReplaceResult replaced = platform::ReplaceFileContent(path, newBytes);
        !replaced) {
        Err("brantel: %s: not changed: %s\n", Shown(path).c_str(),
            Shown(replaced.Describe()).c_str());
        return EXIT_FAILED;
    }
    // Read back as it was read: in the code page of the file's names. (The Windows profile
    // functions return a GBK lead byte that has no trail byte as '?', so they would not
    // give back the name just read.)
    platform::IniFile written = platform::IniFile::FromFile(path);
    written.ReadAs(codePage);
    // Overwrites g_DdrInfo too, so from here on the table holds what the written file reads as.
    LoadDdrInfo(written);
    if (LoadedSetUps() != expected) {
        // The result is a failure whether or not this succeeds; it only decides which message is
        // shown.
        const platform::FileReplaceResult restored = platform::ReplaceFileContent(path, oldBytes);
        Err("brantel: %s: the file did not read back as written; %s\n", Shown(path).c_str(),
            restored ? "the old content is back"
                     : ("putting the old content back failed too: " + Shown(restored.Describe()))
                           .c_str());
        return EXIT_FAILED;
    }
    return EXIT_OK;
}
