#include "ddr/config.h"

#include "text/gbk.h"
#include "text/escape.h"

bool DdrConfig::Open(const std::string& path, NameEncoding encoding, bool loadTable,
                     Utf8Text& problem) {
    std::string why;
    platform::IniFile file = path == "-" ? platform::IniFile::FromStandardInput(why)
                                         : platform::IniFile::FromFile(path, why);
    if (!file.Exists()) {
        m_present.reset();
        m_table = DdrTable();
        m_strPath = path;
        m_file = std::move(file);
        // A shell expands "~/" only at the start of a word, so "--config=~/x.ini" and a
        // path remembered that way name a folder called "~".
        const bool tilde = m_strPath.rfind("~/", 0) == 0;
        problem = (m_strPath == "-" ? Utf8Text("standard input") : Shown(m_strPath)) +
                  ": cannot read the DDR configuration file: " + Shown(why) +
                  (tilde ? Utf8Text(" (\"~\" is not expanded here: give the full path)") : Utf8Text());
        return false;
    }
    Open(path, std::move(file), encoding, loadTable);
    return true;
}

void DdrConfig::Open(const std::string& path, platform::IniFile file, NameEncoding encoding,
                     bool loadTable) {
    m_present.reset();
    m_strPath = path;
    m_file = std::move(file);
    const bool marked = m_file.GetEncoding() != platform::IniFile::Encoding::ansi;
    // A file of ASCII alone is read the same in either encoding; its readers are those of
    // a GBK file (the Chinese Windows tool), so a name written into it goes in GBK.
    const bool ascii = !marked && IsAscii(m_file.Text());
    m_bGbkNames = !marked && (encoding == NameEncoding::gbk ||
                              (encoding == NameEncoding::autoDetect &&
                               (ascii || !IsValidUtf8(m_file.Text()))));
    m_bReadingChosen = marked || encoding != NameEncoding::autoDetect;
    // The reading of the structure. Chosen: GBK by the double-byte rules of code page 936,
    // UTF-8 byte by byte. Detected: as the Windows tool on this system reads it, in the
    // ANSI code page; a system without one (narrow strings in UTF-8) reads GBK names by
    // code page 936, as a Chinese Windows does, and any other file byte by byte.
    const platform::CodePage system = platform::CodePage::Active();
    platform::CodePage reading = system;
    if (encoding == NameEncoding::gbk) {
        reading = platform::CodePage(platform::CodePage::kGbk);
    } else if (encoding == NameEncoding::utf8) {
        reading = platform::CodePage(platform::CodePage::kUtf8);
    } else if (system.Id() == platform::CodePage::kUtf8 && m_bGbkNames && !ascii) {
        reading = platform::CodePage(platform::CodePage::kGbk);
    }
    if (!marked) {
        m_file.ReadAs(reading);
    }
    m_reading = m_file.GetCodePage();
    m_differences.clear();
    m_bNamesLookLikeGbk = !marked && !ascii && !m_bGbkNames && !m_bReadingChosen &&
                          ::NamesLookLikeGbk(m_file);
    // The table is loaded once, and the comparison of the readings takes it and the file
    // as parsed here rather than make them again.
    m_table = loadTable ? LoadDdrInfo(m_file, m_present.emplace()) : DdrTable();
    if (!marked && !ascii) {
        const auto toUtf8 = [this](std::string_view raw) { return ToUtf8(raw); };
        if (loadTable) {
            const LoadedTable loaded{m_table, *m_present};
            m_differences = CompareReadings(m_file, &loaded, toUtf8);
        } else {
            m_differences = CompareReadings(m_file, nullptr, toUtf8);
        }
    }
}

Utf8Text DdrConfig::ToUtf8(std::string_view raw) const {
    if (m_bGbkNames) {
        return SanitizeUtf8(GbkToUtf8(raw));
    }
    return SanitizeUtf8(raw);
}

std::optional<std::string> DdrConfig::FromUtf8(std::string_view utf8) const {
    if (!IsValidUtf8(utf8)) {
        return std::nullopt;
    }
    if (m_bGbkNames) {
        return Utf8ToGbk(utf8);
    }
    return std::string(utf8);
}

std::vector<int> DdrConfig::FindSetUps(std::string_view setUp) const {
    const int section = FindDdrSection(std::string(setUp));
    if (section >= 0) {
        return {section};
    }
    std::vector<int> found;
    if (setUp.empty()) {
        return found;
    }
    // An argument is in the narrow code page of the system, a display name in UTF-8.
    const Utf8Text shown = FromNative(setUp);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        const std::string_view raw = m_table[i].szName;
        if (raw == setUp || DisplayName(i) == shown) {
            found.push_back(i);
        }
    }
    return found;
}

bool DdrConfig::HasSection(int index) const {
    if (m_present) {
        return (*m_present)[static_cast<std::size_t>(index)];
    }
    return m_file.FindSection(g_pszDdrSections[static_cast<std::size_t>(index)]) != nullptr;
}

const ReadingDifference* DdrConfig::Ambiguity(int index) const {
    if (m_bReadingChosen) {
        return nullptr;
    }
    for (const ReadingDifference& difference : m_differences) {
        if (difference.index == index && !difference.nameOnly) {
            return &difference;
        }
    }
    return nullptr;
}
