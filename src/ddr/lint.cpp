#include "ddr/lint.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ddr/config.h"
#include "ddr/values.h"
#include "text/editdistance.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace {

using platform::IniFile;

constexpr int kNameKeyIndex = DDR_REG_COUNT;
constexpr int kKnownKeyCount = DDR_REG_COUNT + 1;

// The kinds of finding, as check.h lists them.
constexpr char kNoSetUp[] = "no-set-up";
constexpr char kUnknownKey[] = "unknown-key";
constexpr char kMissingKey[] = "missing-key";
constexpr char kNoValue[] = "no-value";
constexpr char kEmptyValue[] = "empty-value";
constexpr char kNotAnInteger[] = "not-an-integer";
constexpr char kOutOfRange[] = "out-of-range";
constexpr char kTooLong[] = "too-long";
constexpr char kDuplicateKey[] = "duplicate-key";
constexpr char kDuplicateSection[] = "duplicate-section";
constexpr char kSharedName[] = "shared-name";
constexpr char kNoName[] = "no-name";
constexpr char kLongName[] = "long-name";
constexpr char kNul[] = "nul";
constexpr char kNeverRead[] = "never-read";
constexpr char kNotAHeader[] = "not-a-header";
constexpr char kBeforeSection[] = "before-section";
constexpr char kMixedEncoding[] = "mixed-encoding";
constexpr char kStrayRegister[] = "stray-register";
constexpr char kCommentInName[] = "comment-in-name";
constexpr char kTwoReadings[] = "two-readings";
constexpr char kGbkAsUtf8[] = "gbk-as-utf8";

const char* KnownKeyName(int k) {
    return k == kNameKeyIndex ? DDR_NAME_KEY : g_pszDdrRegKeys[static_cast<std::size_t>(k)];
}

// A ';' or '#' line: a key that no lookup asks for, so it changes no block.
bool IsComment(const IniFile::Entry& entry) {
    return !entry.key.empty() && (entry.key.front() == ';' || entry.key.front() == '#');
}

class Checker {
public:
    Checker(const DdrConfig& config, const CheckReport& report)
        : m_config(config),
          m_file(config.File()),
          m_report(report),
          m_bNotUtf8(config.File().GetEncoding() == IniFile::Encoding::ansi &&
                     !IsValidUtf8(config.File().Text())) {
        for (int k = 0; k < kKnownKeyCount; ++k) {
            m_knownFolded[static_cast<std::size_t>(k)] = m_file.FoldName(KnownKeyName(k));
        }
        // One finding for each line that changes the reading, naming every set-up it
        // changes.
        std::map<unsigned, CheckFinding> byLine;
        for (const ReadingDifference& difference : config.ReadingDifferences()) {
            const auto [it, inserted] =
                byLine.try_emplace(difference.line, CheckFinding{difference.line, kTwoReadings,
                                                                 difference.cause.str()});
            it->second.text += (inserted ? ": " : "; ") +
                               std::string(g_pszDdrSections[static_cast<std::size_t>(difference.index)]) +
                               (difference.nameOnly ? " keeps its block, but " : " reads two ways, ") +
                               difference.what.str();
        }
        for (auto& [line, finding] : byLine) {
            finding.text += "; --encoding gbk or --encoding utf-8 chooses the reading (a write "
                            "under the detected one is refused where a block differs), or "
                            "change this line";
            m_readingFindings.push_back(std::move(finding));
        }
    }

    // Reports every finding in line order as it is found: nothing is kept but the
    // set-ups of the table and their shared names, so the memory a run takes does not
    // grow with the number of findings.
    std::size_t Run() {
        for (const IniFile::Section& section : m_file.Sections()) {
            if (const int index = ReadIndex(section); index >= 0) {
                m_readSections.emplace(index, &section);
            }
        }
        if (m_readSections.empty()) {
            Add(0, kNoSetUp,
                "no set-up in " + m_config.Path() +
                    ": it has none of the sections DDR_CONFIG_0001 to DDR_CONFIG_0256");
        }
        FindSharedNames();
        for (const IniFile::Section& section : m_file.Sections()) {
            CheckSection(section);
        }
        AddReadingFindings(~0u);
        return m_nCount;
    }

private:
    void Add(unsigned line, const char* kind, std::string text) {
        AddReadingFindings(line);
        // A shared name is reported after every other finding of its line.
        if (m_pPendingShared != nullptr && m_pPendingShared->line < line) {
            AddPendingShared();
        }
        ++m_nCount;
        m_report(CheckFinding{line, kind, std::move(text)});
    }

    // The reading findings up to `line` (each first among the findings of its line), and
    // a shared name of an earlier line before them.
    void AddReadingFindings(unsigned line) {
        while (m_nNextReading < m_readingFindings.size() &&
               m_readingFindings[m_nNextReading].line <= line) {
            const CheckFinding& finding = m_readingFindings[m_nNextReading++];
            if (m_pPendingShared != nullptr && m_pPendingShared->line < finding.line) {
                AddPendingShared();
            }
            ++m_nCount;
            m_report(finding);
        }
    }


    void AddPendingShared() {
        const CheckFinding* shared = std::exchange(m_pPendingShared, nullptr);
        AddReadingFindings(shared->line);
        ++m_nCount;
        m_report(*shared);
    }

    std::string Utf8(std::string_view raw) const { return m_config.ToUtf8(raw).str(); }

    // Index of a DDR section name as a lookup finds it (trimmed, ASCII case folded), or -1.
    int DdrSectionIndex(std::string_view name) const {
        const std::string folded = m_file.FoldName(name);
        constexpr std::string_view kPrefix = "ddr_config_";
        if (folded.size() != kPrefix.size() + 4 ||
            folded.compare(0, kPrefix.size(), kPrefix) != 0) {
            return -1;
        }
        int number = 0;
        for (std::size_t i = kPrefix.size(); i < folded.size(); ++i) {
            if (folded[i] < '0' || folded[i] > '9') {
                return -1;
            }
            number = number * 10 + (folded[i] - '0');
        }
        return number >= 1 && number <= MAX_DDR_CONFIG ? number - 1 : -1;
    }

    // Index of `section` in the table when the loader reads it (the first section of a
    // DDR name), or -1.
    int ReadIndex(const IniFile::Section& section) const {
        if (!section.isNamed) {
            return -1;
        }
        const int index = DdrSectionIndex(section.name);
        return index >= 0 && m_file.FindSection(section.name) == &section ? index : -1;
    }

    // 0..15 for a register key, kNameKeyIndex for DDR_NAME, -1 for any other key.
    int KnownKeyIndex(std::string_view key) const {
        const std::string folded = m_file.FoldName(key);
        for (int k = 0; k < kKnownKeyCount; ++k) {
            if (folded == m_knownFolded[static_cast<std::size_t>(k)]) {
                return k;
            }
        }
        return -1;
    }

    // The known key `key` is most likely a misspelling of, or null.
    const char* SuggestedKey(std::string_view key) const {
        std::array<std::string_view, kKnownKeyCount> known;
        for (int k = 0; k < kKnownKeyCount; ++k) {
            known[static_cast<std::size_t>(k)] = m_knownFolded[static_cast<std::size_t>(k)];
        }
        const int best = ClosestWord(m_file.FoldName(key), known);
        return best < 0 ? nullptr : KnownKeyName(best);
    }

    // True when the name or value `part` (a view into the file's text) was cut at a NUL.
    bool CutAtNul(std::string_view part) const {
        const std::string_view text = m_file.Text();
        const std::size_t end = static_cast<std::size_t>(part.data() - text.data()) + part.size();
        return end < text.size() && text[end] == '\0';
    }

    // Where an entry of `section` belongs, for messages.
    std::string SectionLabel(const IniFile::Section& section) const {
        return section.isNamed ? "[" + Utf8(section.name) + "]"
                               : "the lines before the first section";
    }

    // '[' lines without ']' are read as keys of the section they stand in.
    static bool IsHeaderLike(const IniFile::Entry& entry) {
        return !entry.key.empty() && entry.key.front() == '[';
    }

    bool CheckHeaderLike(const IniFile::Section& section, const IniFile::Entry& entry) {
        if (!IsHeaderLike(entry)) {
            return false;
        }
        Add(entry.line, kNotAHeader,
            "'" + Utf8(entry.key) +
                "' has no ']', so it is no section header; it is read as a key of " +
                SectionLabel(section));
        return true;
    }

    // A NUL in a line of a DDR section: the reader sees the key or value only up to it.
    void CheckNul(const IniFile::Entry& entry) {
        if (CutAtNul(entry.key)) {
            Add(entry.line, kNul,
                "a NUL byte cuts the key of this line: the reader sees only the key '" +
                    Utf8(entry.key) + "'");
        }
        if (entry.HasValue() && CutAtNul(entry.Value())) {
            Add(entry.line, kNul,
                "a NUL byte cuts the value of " + Utf8(entry.key) + ": the reader sees only '" +
                    Utf8(entry.Value()) + "'");
        }
    }

    void CheckSection(const IniFile::Section& section) {
        if (section.isNamed && CutAtNul(section.name)) {
            Add(section.line, kNul,
                "a NUL byte cuts this section header: the reader sees only the section [" +
                    Utf8(section.name) + "]");
        }
        const int index = section.isNamed ? DdrSectionIndex(section.name) : -1;
        if (index < 0) {
            CheckOtherSection(section);
            return;
        }
        const IniFile::Section* first = m_file.FindSection(section.name);
        if (first == nullptr) {
            // A blank kept before a NUL that cuts the header ends the name, and a look-up
            // trims its name: no look-up reaches this section.
            Add(section.line, kNeverRead,
                "[" + Utf8(section.name) +
                    "] is never read: a blank ends its name, which no look-up of a section "
                    "matches");
            return;
        }
        if (first != &section) {
            Add(section.line, kDuplicateSection,
                "[" + Utf8(section.name) + "] repeats the section of line " +
                    std::to_string(first->line) + "; only the first is read, nothing of this one");
            return;
        }
        const std::string label = SectionLabel(section);
        // The entry each known key's lookup reads: the first of that key. Found before
        // the lines are checked, as what is missing is reported at the header.
        std::array<const IniFile::Entry*, kKnownKeyCount> read{};
        for (const IniFile::Entry& entry : section.entries) {
            if (IsComment(entry) || IsHeaderLike(entry)) {
                continue;
            }
            const int k = KnownKeyIndex(entry.key);
            if (k >= 0 && read[static_cast<std::size_t>(k)] == nullptr) {
                read[static_cast<std::size_t>(k)] = &entry;
            }
        }
        std::string missing;
        bool hasRegisters = false;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            const IniFile::Entry* entry = read[static_cast<std::size_t>(k)];
            if (entry == nullptr) {
                missing += (missing.empty() ? "" : ", ") + std::string(KnownKeyName(k));
            } else if (entry->HasValue()) {
                hasRegisters = true;
            }
        }
        if (!missing.empty()) {
            Add(section.line, kMissingKey, label + " has no " + missing + ": written as 0");
        }
        if (hasRegisters && NameOf(section).empty()) {
            Add(section.line, kNoName,
                label +
                    " has registers but no DDR_NAME: it is never listed, only its "
                    "section name selects it");
        }
        if (const auto shared = m_sharedNames.find(&section); shared != m_sharedNames.end()) {
            m_pPendingShared = &shared->second;
        }
        for (const IniFile::Entry& entry : section.entries) {
            if (IsComment(entry)) {
                continue;
            }
            CheckNul(entry);
            if (CheckHeaderLike(section, entry)) {
                continue;
            }
            const int k = KnownKeyIndex(entry.key);
            const std::string key = Utf8(entry.key);
            if (k < 0) {
                if (!entry.key.empty() || !CutAtNul(entry.key)) {
                    AddUnknownKey(entry, key, label);
                }
                continue;
            }
            const IniFile::Entry* firstEntry = read[static_cast<std::size_t>(k)];
            if (firstEntry != &entry) {
                Add(entry.line, kDuplicateKey,
                    "duplicate key " + key + " in " + label + " (first at line " +
                        std::to_string(firstEntry->line) + "); only the first is read");
                continue;
            }
            if (!entry.HasValue()) {
                Add(entry.line, kNoValue,
                    key + " has no '=', so it reads as missing: " +
                        (k == kNameKeyIndex ? std::string("the set-up has no name")
                                            : std::string("written as 0")));
                continue;
            }
            if (k == kNameKeyIndex) {
                CheckName(section, entry);
            } else {
                CheckValue(section, entry, key);
            }
        }
        if (m_pPendingShared != nullptr) {
            AddPendingShared();
        }
    }

    void AddUnknownKey(const IniFile::Entry& entry, const std::string& key,
                       const std::string& label) {
        std::string text = "unknown key " + key + " in " + label;
        if (const char* suggested = SuggestedKey(entry.key)) {
            text += "; the closest known key is " + std::string(suggested);
        } else {
            text += "; it is never read";
        }
        Add(entry.line, kUnknownKey, std::move(text));
    }

    // A section the loader does not read, or the lines before the first section.
    void CheckOtherSection(const IniFile::Section& section) {
        const bool nearMiss = section.isNamed && CheckNeverRead(section);
        // DDR keys in a named section that is no set-up, reported once, at the first.
        bool strayReported = nearMiss;
        for (const IniFile::Entry& entry : section.entries) {
            if (CheckHeaderLike(section, entry) || KnownKeyIndex(entry.key) < 0) {
                continue;
            }
            if (!section.isNamed) {
                Add(entry.line, kBeforeSection,
                    Utf8(entry.key) + " stands before the first section; it is never read");
            } else if (!strayReported) {
                Add(entry.line, kStrayRegister,
                    Utf8(entry.key) + " in [" + Utf8(section.name) +
                        "] is never read: DDR keys are read only in the sections "
                        "DDR_CONFIG_0001 to DDR_CONFIG_0256");
                strayReported = true;
            }
        }
    }

    // Reports a section whose name looks like a DDR section's but is never read; true
    // when it did. Blanks, '-', '_' and '.' between the words and digits count for
    // nothing in the likeness: [DDR CONFIG 0002] and [DDR-CONFIG-0003] are such names.
    bool CheckNeverRead(const IniFile::Section& section) {
        std::string squeezed;
        for (const char c : m_file.FoldName(section.name)) {
            if (c != ' ' && c != '\t' && c != '-' && c != '_' && c != '.') {
                squeezed += c;
            }
        }
        if (squeezed.rfind("ddrconfig", 0) != 0) {
            return false;
        }
        std::string text = "[" + Utf8(section.name) +
                           "] is never read: the sections read are DDR_CONFIG_0001 to "
                           "DDR_CONFIG_0256, with four digits";
        const std::string_view digits = std::string_view(squeezed).substr(9);
        if (!digits.empty() && digits.size() <= 9 &&
            std::all_of(digits.begin(), digits.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            const long number = std::stol(std::string(digits));
            if (number >= 1 && number <= MAX_DDR_CONFIG) {
                text += "; did you mean " +
                        std::string(g_pszDdrSections[static_cast<std::size_t>(number - 1)]) + "?";
            }
        }
        Add(section.line, kNeverRead, text);
        return true;
    }

    // The display name the loader reads from `section`.
    std::string NameOf(const IniFile::Section& section) const {
        char name[DDR_NAME_SIZE];
        const std::uint32_t size = m_file.GetString(&section, DDR_NAME_KEY, "", name, sizeof name);
        return std::string(name, size);
    }

    void CheckName(const IniFile::Section& section, const IniFile::Entry& entry) {
        std::string full(entry.Value().size() + 1, '\0');
        full.resize(m_file.GetString(&section, DDR_NAME_KEY, "", full.data(),
                                     static_cast<std::uint32_t>(full.size())));
        // In a file that is not UTF-8 (GBK, as the Windows tool reads it), a name that is
        // UTF-8 is shown garbled there.
        if (m_bNotUtf8 && !IsAscii(full) && IsValidUtf8(full)) {
            Add(entry.line, kMixedEncoding,
                "DDR_NAME '" + SanitizeUtf8(full).str() +
                    "' is UTF-8, while the file's other text is not (GBK): the Windows tool "
                    "shows it garbled; write it in GBK");
        }
        if (m_config.NamesLookLikeGbk() && !IsAscii(full)) {
            Add(entry.line, kGbkAsUtf8,
                "DDR_NAME '" + SanitizeUtf8(full).str() + "' is read as UTF-8, as the whole file is valid UTF-8; in GBK it is '" +
                    GbkToUtf8(full) +
                    "', as the Windows tool shows it on a Chinese Windows: give --encoding gbk to read the file as GBK");
        }
        if (full.size() > DDR_NAME_SIZE - 1) {
            Add(entry.line, kLongName,
                "DDR_NAME is " + std::to_string(full.size()) +
                    " bytes long; only its first 1023 bytes are read");
        }
        // There are no comments after a value: "; note" after a blank is part of the name.
        for (std::size_t at = 1; at < full.size(); ++at) {
            if ((full[at] == ';' || full[at] == '#') && (full[at - 1] == ' ' || full[at - 1] == '\t')) {
                Add(entry.line, kCommentInName,
                    "DDR_NAME is '" + Utf8(full) + "': '" + Utf8(full.substr(at)) +
                        "' is part of the name, as a value has no comments after it");
                break;
            }
        }
    }

    void CheckValue(const IniFile::Section& section, const IniFile::Entry& entry,
                    const std::string& key) {
        std::string full(entry.Value().size() + 1, '\0');
        full.resize(m_file.GetString(&section, entry.key, "", full.data(),
                                     static_cast<std::uint32_t>(full.size())));
        if (full.empty()) {
            Add(entry.line, kEmptyValue, key + " has an empty value: written as 0");
            return;
        }
        const auto shown = [this](std::string_view text) { return SanitizeUtf8(Utf8(text)); };
        if (const std::optional<ValueJudgement> judged = JudgeValue(full, shown)) {
            const bool tooLong = judged->fault == ValueFault::tooLong;
            const char* kind = tooLong ? kTooLong
                               : judged->fault == ValueFault::notAnInteger ? kNotAnInteger
                                                                            : kOutOfRange;
            Add(entry.line, kind,
                key + " " + (tooLong ? std::string() : "'" + Utf8(full) + "' ") +
                    judged->text.str());
        }
    }

    // The shared-name finding of each read section whose name an earlier set-up of the
    // table has, to be reported in line order with the rest.
    void FindSharedNames() {
        std::map<std::string, int> firstWithName;
        for (const auto& [index, section] : m_readSections) {
            const std::string name = NameOf(*section);
            if (name.empty()) {
                continue;
            }
            const auto [it, inserted] = firstWithName.emplace(name, index);
            if (inserted) {
                continue;
            }
            const IniFile::Entry* entry = m_file.FindEntry(*section, DDR_NAME_KEY);
            m_sharedNames.emplace(
                section,
                CheckFinding{entry->line, kSharedName,
                             "[" + Utf8(section->name) + "] has the name '" + Utf8(name) + "' of " +
                                 g_pszDdrSections[static_cast<std::size_t>(it->second)] +
                                 "; choosing that name writes both"});
        }
    }

    const DdrConfig& m_config;
    const IniFile& m_file;
    const CheckReport& m_report;
    std::array<std::string, kKnownKeyCount> m_knownFolded;
    std::map<int, const IniFile::Section*> m_readSections;  // in table order
    std::map<const IniFile::Section*, CheckFinding> m_sharedNames;
    const CheckFinding* m_pPendingShared = nullptr;  // of the section being checked
    const bool m_bNotUtf8;  // the file's text is not UTF-8: its names are GBK
    std::vector<CheckFinding> m_readingFindings;  // kTwoReadings, in line order
    std::size_t m_nNextReading = 0;               // the first not reported yet
    std::size_t m_nCount = 0;
};

}  // namespace

std::size_t CheckDdrConfig(const DdrConfig& config, const CheckReport& report) {
    return Checker(config, report).Run();
}
