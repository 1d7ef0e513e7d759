// A DDR configuration file as the commands and pick read it: its bytes read once, the
// set-up table loaded from them (its own value, Table()), its names in UTF-8, and
// finding a set-up by its section or display name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddr/ddrinfo.h"
#include "ddr/readings.h"
#include "ini/inifile.h"
#include "text/utf8.h"

class DdrConfig {
public:
    // Reads the file at `path` ("-": standard input) once into an IniFile and, with
    // `loadTable`, loads Table() from what was read with LoadDdrInfo (else Table() is
    // every record zero). `encoding` is the
    // reading of the file, its structure and its names: gbk reads it by the double-byte
    // rules of code page 936 (as a Chinese Windows does) with GBK names, utf-8 byte by
    // byte with UTF-8 names. auto: names are GBK unless the text is valid UTF-8 (and not
    // ASCII alone); the structure is read as the Windows tool on this system reads it,
    // in the ANSI code page, and on a system without one (POSIX) by code page 936 for
    // GBK names and byte by byte for UTF-8. A file with a byte-order mark is always
    // UTF-8. The set-ups the other reading gives differently are in
    // ReadingDifferences(). False, with `problem` set to one line of UTF-8 that names
    // the file and the cause, when the file cannot be read (missing, not a regular file,
    // larger than 64 MiB). Prints nothing.
    bool Open(const std::string& path, NameEncoding encoding, bool loadTable,
              Utf8Text& problem);

    // The same for a file already read (from memory, say): `path` names it.
    void Open(const std::string& path, platform::IniFile file, NameEncoding encoding,
              bool loadTable);

    // Forgets the file: Loaded() is false.
    void Clear() { m_strPath.clear(); }

    // False before an Open, and after Clear.
    bool Loaded() const { return !m_strPath.empty(); }

    const std::string& Path() const { return m_strPath; }
    const platform::IniFile& File() const { return m_file; }

    // The set-up table read by the last Open with `loadTable`.
    const DdrTable& Table() const { return m_table; }

    // Frees the text of the file and all that was parsed of it, for a caller that has
    // read what it needs (File() is then empty); names still convert as before.
    void ReleaseFile() { m_file = platform::IniFile(); }

    // `raw` (a name as the file holds it) in UTF-8.
    Utf8Text ToUtf8(std::string_view raw) const;

    // `utf8` (a name given on the command line) as the file holds its names: converted to
    // GBK when the names are read as GBK. nullopt when it is not well-formed UTF-8 or
    // has a character the file's encoding cannot hold.
    std::optional<std::string> FromUtf8(std::string_view utf8) const;

    // The code page the structure of the file is read in (a single-byte one or UTF-8:
    // byte by byte).
    platform::CodePage Reading() const { return m_reading; }

    // The reading was chosen (--encoding), or the file has a mark and one reading only.
    bool ReadingChosen() const { return m_bReadingChosen; }

    // Every set-up whose section, values or name this run's reading gives differently
    // from another reading of the same bytes (ddr/readings.h), in table order.
    const std::vector<ReadingDifference>& ReadingDifferences() const { return m_differences; }

    // The difference of record `index` that makes a write of it depend on the machine
    // (its section or a value differs), or null: when the readings give it the same
    // block, or the reading was chosen.
    const ReadingDifference* Ambiguity(int index) const;

    // Detected as UTF-8, the names look like GBK that happens to be valid UTF-8
    // (NamesLookLikeGbk of ddr/readings.h): --encoding gbk may be the reading meant.
    bool NamesLookLikeGbk() const { return m_bNamesLookLikeGbk; }

    // The display name of record `index` of Table() in UTF-8.
    Utf8Text DisplayName(int index) const { return ToUtf8(m_table[index].szName); }

    // The records `setUp` names, in table order: the one section of that exact name
    // (DDR_CONFIG_0001 ... DDR_CONFIG_0256, whether or not the file has it), else every
    // record whose display name equals `setUp`, compared as UTF-8 or as the bytes of the
    // file. Empty when nothing matches.
    std::vector<int> FindSetUps(std::string_view setUp) const;

    // True when the file has a section record `index` is read from. After an Open with
    // the table, known from its one pass: the file is not parsed for it.
    bool HasSection(int index) const;

private:
    std::string m_strPath;
    platform::IniFile m_file;
    DdrTable m_table;
    std::optional<DdrSectionSet> m_present;  // set by an Open with the table
    std::vector<ReadingDifference> m_differences;
    platform::CodePage m_reading = platform::CodePage(platform::CodePage::kUtf8);
    bool m_bGbkNames = false;
    bool m_bReadingChosen = false;
    bool m_bNamesLookLikeGbk = false;
};
