/*
 * Checks a loaded DDR configuration file for text that the loader would skip, cut short or read
 * differently from how it is spelled, and reports each case with its line. RunCheck loads the file
 * and hands it to a Checker, which walks the sections in file order and then compares the names of
 * the sections that are really read. That second pass needs the section map filled by the first.
 * The checks ask the same IniFile lookups for the entry or text that counts, then compare the
 * answer with what stands in the file. Findings go to standard output, their count to standard
 * error and into the exit code.
 */
#include "cli/check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "cli/commands.h"
#include "cli/setups.h"

namespace {

using platform::IniFile;

constexpr char kNameKey[] = "DDR_NAME";
constexpr std::size_t kIntReadSize = 30;  // the integer reader's buffer
// One past the last register index, so a loop from 0 through this value covers the registers and
// then DDR_NAME.
constexpr int kNameKeyIndex = DDR_REG_COUNT;

// A name as lookups compare it: trimmed, ASCII letters folded (the text is UTF-8 or
// single-byte here, where no byte of a multibyte character is an ASCII letter).
std::string FoldName(std::string_view name) {
    while (!name.empty() && platform::IsProfileBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && platform::IsProfileBlank(name.back())) name.remove_suffix(1);
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Index of a DDR section name as the loader finds it (trimmed, ASCII case folded), or -1.
int DdrSectionIndex(std::string_view name) {
    // Both sides are folded, so the letter case used in the name table does not matter.
    const std::string folded = FoldName(name);
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (folded == FoldName(g_pszDdrSections[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

// 0..15 for a register key, kNameKeyIndex for DDR_NAME, -1 for any other key.
int KnownKeyIndex(std::string_view key) {
    const std::string folded = FoldName(key);
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        if (folded == FoldName(g_pszDdrRegKeys[static_cast<std::size_t>(k)])) {
            return k;
        }
    }
    return folded == FoldName(kNameKey) ? kNameKeyIndex : -1;
}

// Inverse of KnownKeyIndex for 0 to kNameKeyIndex. Its -1 must not come here, since the cast would
// turn it into a huge array index.
const char* KnownKeyName(int k) {
    return k == kNameKeyIndex ? kNameKey : g_pszDdrRegKeys[static_cast<std::size_t>(k)];
}

// Counts the fewest single-character insertions, deletions and replacements that turn a into b,
// keeping one table row instead of the whole table. After pass i, row[j] is the distance between
// the first i characters of a and the first j of b. For "ab" and "b" the row goes from 0,1 to 1,1
// to 2,1, so the result is 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is needed as the diagonal of the next column, so it is saved before
            // being overwritten.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Always names some key, however far off it is. The strict comparison keeps the earlier key on a
// tie, so registers win over DDR_NAME.
const char* ClosestKnownKey(std::string_view key) {
    const std::string folded = FoldName(key);
    int best = 0;
    std::size_t bestDistance = SIZE_MAX;
    for (int k = 0; k <= kNameKeyIndex; ++k) {
        const std::size_t d = EditDistance(folded, FoldName(KnownKeyName(k)));
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return KnownKeyName(best);
}

// What is wrong with a register value as the integer reader sees it, or nullopt.
// `full` is the unquoted value, `read` the part the reader takes.
std::optional<std::string> ValueProblem(const std::string& full, const std::string& read) {
    char readsAs[40];
    std::snprintf(readsAs, sizeof readsAs, "0x%08X",
                  static_cast<unsigned>(platform::ParseProfileInt(read)));
    // A cut value is reported first. Past this test both strings hold the same text, so the scan
    // below can work on full alone.
    if (full.size() > read.size()) {
        return "is " + std::to_string(full.size()) + " bytes long; the reader takes only '" + read +
               "', which reads as " + readsAs;
    }
    std::size_t pos = 0;
    while (pos < full.size() && platform::IsProfileBlank(full[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < full.size() && (full[pos] == '+' || full[pos] == '-')) {
        negative = full[pos] == '-';
        ++pos;
    }
    unsigned base = 10;
    // Needs a character after the 0, so a plain "0" stays a decimal zero. With an upper-case
    // prefix the base stays 10: "0X10" yields the digit 0, stops at the X and is reported as not
    // whole.
    if (pos + 1 < full.size() && full[pos] == '0') {
        const char p = full[pos + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10) {
            pos += 2;
        }
    }
    std::uint64_t magnitude = 0;
    std::size_t digits = 0;
    for (; pos < full.size(); ++pos, ++digits) {
        const char c = full[pos];
        // 99 is above every base, so a character that is no digit ends the scan just as a digit
        // too large for the base does, such as 8 after 0o.
        unsigned digit = 99;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            break;
        }
        // The cap keeps a long run of digits from overflowing 64 bits. It lies above both limits
        // tested below, and a capped value stays capped, so an oversized number is still
        // recognised.
        magnitude = std::min<std::uint64_t>(magnitude * base + digit, UINT64_C(1) << 40);
    }
    std::size_t rest = pos;
    while (rest < full.size() && platform::IsProfileBlank(full[rest])) {
        ++rest;
    }
    // Catches a value without digits, such as "0x" alone, and text left after the number. Blanks
    // at the end are accepted.
    if (digits == 0 || rest != full.size()) {
        std::string problem = "'" + full + "' is not a whole integer; it reads as " + readsAs;
        if (full.find("0X") != std::string::npos || full.find("0O") != std::string::npos ||
            full.find("0B") != std::string::npos) {
            problem += " (the prefixes 0x, 0o and 0b are lower case)";
        }
        return problem;
    }
    // A minus sign allows a magnitude up to 2^31, otherwise the full unsigned range counts:
    // -2147483648 and 4294967295 pass, -2147483649 and 4294967296 do not.
    const std::uint64_t limit = negative ? UINT64_C(0x80000000) : UINT64_C(0xFFFFFFFF);
    if (magnitude > limit) {
        return "'" + full + "' does not fit in 32 bits; it reads as " + std::string(readsAs);
    }
    return std::nullopt;
}

// Gathers the findings for one configuration. It keeps references to the configuration and
// pointers to its sections, so the configuration must outlive it and stay unchanged meanwhile.
class Checker {
public:
    explicit Checker(const DdrConfig& config) : m_config(config), m_file(config.File()) {}

    std::vector<CheckFinding> Run() {
        for (const IniFile::Section& section : m_file.Sections()) {
            CheckSection(section);
        }
        CheckSharedNames();
        // Findings about a whole section carry its header's line but are added after those of its
        // entries, and shared names come last of all. The stable sort restores file order and
        // keeps the order of adding within a line.
        std::stable_sort(
            m_findings.begin(), m_findings.end(),
            [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
        // Moves the list out of the object, so a Checker is good for one run.
        return std::move(m_findings);
    }

private:
    void Add(unsigned line, std::string text) { m_findings.push_back({line, std::move(text)}); }

    std::string Utf8(std::string_view raw) const { return m_config.ToUtf8(raw); }

    // Where an entry of `section` belongs, for messages.
    std::string SectionLabel(const IniFile::Section& section) const {
        return section.isNamed ? "[" + Utf8(section.name) + "]"
                               : "the lines before the first section";
    }

    // '[' lines without ']' are read as keys of the section they stand in.
    bool CheckHeaderLike(const IniFile::Section& section, const IniFile::Entry& entry) {
        // True tells the caller that the entry is dealt with, which keeps it from being reported
        // again as an unknown key.
        if (entry.key.empty() || entry.key.front() != '[') {
            return false;
        }
        Add(entry.line, "'" + Utf8(entry.key) +
                            "' has no ']', so it is no section header; it is read as a key of " +
                            SectionLabel(section));
        return true;
    }

    // Sorts a section into one of three cases: not a DDR section, a repeat of an earlier one, or
    // the one that is read. Only the last has its keys and values checked.
    void CheckSection(const IniFile::Section& section) {
        const int index = section.isNamed ? DdrSectionIndex(section.name) : -1;
        // Also taken for the lines before the first section, where a known key is reported as
        // misplaced. In named sections of this kind, ordinary keys pass without a finding.
        if (index < 0) {
            for (const IniFile::Entry& entry : section.entries) {
                if (!CheckHeaderLike(section, entry) && !section.isNamed &&
                    KnownKeyIndex(entry.key) >= 0) {
                    Add(entry.line,
                        Utf8(entry.key) + " stands before the first section; it is never read");
                }
            }
            if (section.isNamed) {
                CheckNeverRead(section);
            }
            return;
        }
        const IniFile::Section* first = m_file.FindSection(section.name);
        // Compares addresses, not names: the lookup gives the section that counts, and any other
        // object with that name is a repeat.
        if (first != &section) {
            Add(section.line, "[" + Utf8(section.name) + "] repeats the section of line " +
                                  std::to_string(first->line) +
                                  "; only the first is read, nothing of this one");
            return;
        }
        // Stored only after the repeat test, so each index stands for the single section that is
        // read.
        m_readSections.emplace(index, &section);
        const std::string label = SectionLabel(section);
        bool hasRegisters = false;
        for (const IniFile::Entry& entry : section.entries) {
            if (CheckHeaderLike(section, entry)) {
                continue;
            }
            const int k = KnownKeyIndex(entry.key);
            const std::string key = Utf8(entry.key);
            if (k < 0) {
                Add(entry.line, "unknown key " + key + " in " + label +
                                    "; the closest known key is " + ClosestKnownKey(entry.key));
                continue;
            }
            const IniFile::Entry* read = m_file.FindEntry(section.name, entry.key);
            // The same address test as for sections: an entry the lookup does not return is a
            // duplicate, and its value is not examined.
            if (read != &entry) {
                Add(entry.line, "duplicate key " + key + " in " + label + " (first at line " +
                                    std::to_string(read->line) + "); only the first is read");
                continue;
            }
            if (!entry.hasValue) {
                Add(entry.line, key + " has no '=', so it reads as missing: " +
                                    (k == kNameKeyIndex ? std::string("the set-up has no name")
                                                        : std::string("written as 0")));
                continue;
            }
            if (k == kNameKeyIndex) {
                CheckName(section, entry);
            } else {
                // Set before the value is checked, so a register with an empty or bad value still
                // counts for the missing-name finding below.
                hasRegisters = true;
                CheckValue(section, entry, key);
            }
        }
        // Absent registers are collected into one finding on the header line rather than one for
        // each key.
        std::string missing;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            if (m_file.FindEntry(section.name, g_pszDdrRegKeys[static_cast<std::size_t>(k)]) ==
                nullptr) {
                missing += (missing.empty() ? "" : ", ") +
                           std::string(g_pszDdrRegKeys[static_cast<std::size_t>(k)]);
            }
        }
        if (!missing.empty()) {
            Add(section.line, label + " has no " + missing + ": written as 0");
        }
        // An empty result covers both a missing DDR_NAME and one without text. A section without
        // registers gets no finding here.
        if (hasRegisters && m_file.GetString(section.name, kNameKey, "", DDR_NAME_SIZE).empty()) {
            Add(section.line, label +
                                  " has registers but no DDR_NAME: it is never listed, only its "
                                  "section name selects it");
        }
    }

    void CheckNeverRead(const IniFile::Section& section) {
        const std::string folded = FoldName(section.name);
        // Names that do not begin like a DDR section are passed over; only near misses such as
        // [DDR_CONFIG_12] are reported.
        if (folded.rfind("ddr_config", 0) != 0) {
            return;
        }
        std::string text = "[" + Utf8(section.name) +
                           "] is never read: the sections read are DDR_CONFIG_0001 to "
                           "DDR_CONFIG_0256, with four digits";
        // 11 is the length of "ddr_config_". The min keeps substr from throwing when the name is
        // shorter, as with [DDR_CONFIG].
        const std::string_view digits =
            std::string_view(folded).substr(std::min<std::size_t>(11, folded.size()));
        // At least one digit and at most nine are let through, so std::stol has something to
        // convert and the result fits even a 32-bit long.
        if (folded.size() > 11 && folded[10] == '_' && digits.size() <= 9 &&
            std::all_of(digits.begin(), digits.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            const long number = std::stol(std::string(digits));
            if (number >= 1 && number <= MAX_DDR_CONFIG) {
                // The table starts at 0 and the section numbers at 1: "12" gives entry 11,
                // DDR_CONFIG_0012.
                text += "; did you mean " +
                        std::string(g_pszDdrSections[static_cast<std::size_t>(number - 1)]) + "?";
            }
        }
        Add(section.line, text);
    }

    void CheckName(const IniFile::Section& section, const IniFile::Entry& entry) {
        // The buffer is sized from the stored value so that nothing is cut, and the length is then
        // measured on the text the reader would hand back, without enclosing quotes. The 1023 in
        // the message is DDR_NAME_SIZE - 1 written out, so the two must change together.
        const std::string full = m_file.GetString(
            section.name, kNameKey, "", static_cast<std::uint32_t>(entry.value.size() + 1));
        if (full.size() > DDR_NAME_SIZE - 1) {
            Add(entry.line, "DDR_NAME is " + std::to_string(full.size()) +
                                " bytes long; only its first 1023 bytes are read");
        }
    }

    void CheckValue(const IniFile::Section& section, const IniFile::Entry& entry,
                    const std::string& key) {
        const std::string full = m_file.GetString(
            section.name, entry.key, "", static_cast<std::uint32_t>(entry.value.size() + 1));
        if (full.empty()) {
            Add(entry.line, key + " has an empty value: written as 0");
            return;
        }
        // Read a second time through the integer reader's buffer size; a result shorter than full
        // shows that the reader loses the end.
        const std::string read = m_file.GetString(section.name, entry.key, "", kIntReadSize);
        if (std::optional<std::string> problem = ValueProblem(full, read)) {
            // The message holds raw bytes of the value, so it is converted here as a whole. The
            // key was converted by the caller and must not be converted twice.
            Add(entry.line, key + " " + Utf8(*problem));
        }
    }

    void CheckSharedNames() {
        std::map<std::string, int> firstWithName;
        for (const auto& [index, section] : m_readSections) {
            // Read with the loader's buffer size, so names are compared as cut. Unlike section and
            // key names they are not folded: a difference in letter case makes two names.
            const std::string name = m_file.GetString(section->name, kNameKey, "", DDR_NAME_SIZE);
            if (name.empty()) {
                continue;
            }
            // The map runs by section number, so the lowest-numbered holder of a name is the one
            // later holders are reported against, wherever it stands in the file.
            const auto [it, inserted] = firstWithName.emplace(name, index);
            if (inserted) {
                continue;
            }
            // The name was not empty, so an entry for it exists and its line can be used.
            const IniFile::Entry* entry = m_file.FindEntry(section->name, kNameKey);
            Add(entry->line, "[" + Utf8(section->name) + "] has the name '" + Utf8(name) + "' of " +
                                 g_pszDdrSections[static_cast<std::size_t>(it->second)] +
                                 "; choosing that name writes both");
        }
    }

    const DdrConfig& m_config;
    const IniFile& m_file;
    std::map<int, const IniFile::Section*> m_readSections;  // in table order
    std::vector<CheckFinding> m_findings;
};

}  // namespace

std::vector<CheckFinding> CheckDdrConfig(const DdrConfig& config) {
    return Checker(config).Run();
}

int RunCheck(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kConfigOption, kEncodingOption};
    ParseResult parsed = ParseOptions("check", args, kSpecs, 0, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    DdrConfig config;
    if (const int rc = config.Load("check", *parsed.options, false); rc != EXIT_OK) {
        return rc;
    }
    const std::vector<CheckFinding> findings = CheckDdrConfig(config);
    for (const CheckFinding& f : findings) {
        std::printf("%s:%u: %s\n", config.Path().c_str(), f.line, f.text.c_str());
    }
    // Any finding makes the command fail, so a script can rely on the exit code without reading
    // the output.
    if (!findings.empty()) {
        std::fprintf(stderr, "brantel: %zu finding%s in %s\n", findings.size(),
                     findings.size() == 1 ? "" : "s", config.Path().c_str());
        return EXIT_FAILED;
    }
    return EXIT_OK;
}
