// The DDR configuration file of an extended command and the set-ups in it: which file
// (--config or the remembered one), its names in UTF-8, and finding a set-up by its
// section or display name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "ddr/ddrinfo.h"
#include "platform/inifile.h"
#include "text/utf8.h"

class DdrConfig {
public:
    // Finds the file: the value of --config ("-": standard input), else the path
    // remembered in the tool settings file (which must contain "ini", as for a batch run).
    // Reads it once into an IniFile and, with `loadTable`, fills g_DdrInfo from what was
    // read with LoadDdrInfo. Decides
    // how names are read from --encoding (default auto: GBK when the text is not valid
    // UTF-8; a file whose names are GBK is parsed by the double-byte rules of code page
    // 936, as a Chinese Windows reads it; a file with a byte-order mark is
    // always UTF-8). Returns EXIT_OK, or after a message on standard error EXIT_USAGE
    // (no file given or remembered, a bad --encoding) or EXIT_FAILED (the file cannot be
    // read: missing, not a regular file, larger than 64 MiB; or its GBK names cannot be
    // converted on this system).
    //
    // With `optional`, no file given or remembered (or a remembered one without "ini") is
    // no error: EXIT_OK with Loaded() false and g_DdrInfo untouched.
    int Load(std::string_view command, const ParsedOptions& options, bool loadTable,
             bool optional = false);

    // False after an optional Load that found no file.
    bool Loaded() const { return !m_strPath.empty(); }

    const std::string& Path() const { return m_strPath; }
    const platform::IniFile& File() const { return m_file; }

    // `raw` (a name as the file holds it) in UTF-8.
    std::string ToUtf8(std::string_view raw) const;

    // `utf8` (a name given on the command line) as the file holds its names: converted to
    // GBK when the names are read as GBK. nullopt when it is not well-formed UTF-8 or
    // has a character the file's encoding cannot hold.
    std::optional<std::string> FromUtf8(std::string_view utf8) const;

    // The display name of record `index` of g_DdrInfo in UTF-8.
    std::string DisplayName(int index) const { return ToUtf8(g_DdrInfo[index].szName); }

    // The records `setUp` names, in table order: the one section of that exact name
    // (DDR_CONFIG_0001 ... DDR_CONFIG_0256, whether or not the file has it), else every
    // record whose display name equals `setUp`, compared as UTF-8 or as the bytes of the
    // file. Empty when nothing matches.
    std::vector<int> FindSetUps(std::string_view setUp) const;

    // True when the file has a section record `index` is read from. After a Load with
    // the table, known from the load's one pass: the file is not parsed for it.
    bool HasSection(int index) const;

private:
    std::string m_strPath;
    platform::IniFile m_file;
    std::optional<DdrSectionSet> m_present;  // set by a Load with the table
    bool m_bGbkNames = false;
};
