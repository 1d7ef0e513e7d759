#include "ddr/config.h"

#include <cstdio>

#include "app/settings.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/print.h"
#include "cli/toolsettings.h"

int DdrConfig::Load(std::string_view command, const ParsedOptions& options, bool loadTable,
                    bool optional) {
    m_present.reset();
    NameEncoding encoding = NameEncoding::autoDetect;
    if (options.Has("--encoding")) {
        const std::optional<NameEncoding> parsed = ParseNameEncoding(options.Value("--encoding"));
        if (!parsed) {
            return UsageError(command, "--encoding takes gbk, utf-8 or auto, not '" +
                                           options.Value("--encoding") + "'");
        }
        encoding = *parsed;
    }
    if (options.Has("--config")) {
        m_strPath = options.Value("--config");
        if (m_strPath.empty()) {
            return UsageError(command, "--config needs a file name");
        }
    } else {
        CBrantelState state;
        LoadBrantelSettings(state);
        if (optional && !IsUsablePath(state.m_strConfigFile)) {
            m_strPath.clear();
            return EXIT_OK;
        }
        if (state.m_strConfigFile.empty()) {
            Err("brantel: no DDR configuration file: give --config FILE, or remember "
                "one in %s with 'brantel use FILE'\n",
                Shown(ToolSettingsPlaces()).c_str());
            return EXIT_USAGE;
        }
        if (!IsUsablePath(state.m_strConfigFile)) {
            Err("brantel: the remembered DDR configuration file %s does not contain "
                "\"ini\", so it is not loaded: give --config FILE, or remember another "
                "one with 'brantel use FILE'\n",
                Shown(state.m_strConfigFile).c_str());
            return EXIT_USAGE;
        }
        m_strPath = state.m_strConfigFile;
    }
    std::string why;
    m_file = m_strPath == "-" ? platform::IniFile::FromStandardInput(why)
                              : platform::IniFile::FromFile(m_strPath, why);
    if (!m_file.Exists()) {
        // A shell expands "~/" only at the start of a word, so "--config=~/x.ini" and a
        // path remembered that way name a folder called "~".
        const bool tilde = m_strPath.rfind("~/", 0) == 0;
        Err("brantel: %s: cannot read the DDR configuration file: %s%s\n",
            m_strPath == "-" ? "standard input" : Shown(m_strPath).c_str(), Shown(why).c_str(),
            tilde ? " (\"~\" is not expanded here: give the full path)" : "");
        return EXIT_FAILED;
    }
    const bool marked = m_file.GetEncoding() != platform::IniFile::Encoding::ansi;
    m_bGbkNames =
        !marked && (encoding == NameEncoding::gbk ||
                    (encoding == NameEncoding::autoDetect && !IsValidUtf8(m_file.Text())));
    if (m_bGbkNames && !GbkToUtf8("")) {
        Err("brantel: %s: the names are GBK, and this system has no GBK converter "
            "(give --encoding utf-8 to show them as they are)\n",
            Shown(m_strPath).c_str());
        return EXIT_FAILED;
    }
    // GBK text is parsed as a Chinese Windows parses it: a lead byte takes the next byte,
    // whatever it is.
    if (m_bGbkNames) {
        m_file.ReadAs(platform::CodePage(platform::CodePage::kGbk));
    }
    if (loadTable) {
        LoadDdrInfo(m_file, m_present.emplace());
    }
    return EXIT_OK;
}

std::string DdrConfig::ToUtf8(std::string_view raw) const {
    if (m_bGbkNames) {
        if (std::optional<std::string> converted = GbkToUtf8(raw)) {
            return *converted;
        }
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
    const std::string shown = Shown(setUp);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        const std::string_view raw = g_DdrInfo[i].szName;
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
