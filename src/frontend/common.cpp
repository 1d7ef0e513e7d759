/*
 * Shared steps of the command-line tool: picking and opening the configuration file, finding the
 * set-up a user names, and refusing or warning where the file can be read in two ways. LoadConfig
 * comes first, since the later steps ask the DdrConfig it opened for its path, names and reading.
 * Functions with an int result give EXIT_OK or a code for the caller to return, and fill
 * `encoding`, `index` or `raw` only on success.
 */
#include "frontend/common.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "ddr/config.h"
#include "ddr/values.h"
#include "ini/inifile.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/toolsettings.h"
#include "frontend/usage.h"
#include "platform/textconv.h"
#include "text/editdistance.h"
#include "text/escape.h"
#include "text/utf8.h"

// Without a word, `encoding` keeps the value the caller put there, so it must hold the default
// beforehand; LoadConfig sets autoDetect.
int ParseEncodingOption(std::string_view command, const std::optional<std::string>& word,
                        NameEncoding& encoding) {
    if (!word) {
        return EXIT_OK;
    }
    const std::optional<NameEncoding> parsed = ParseNameEncoding(*word);
    if (!parsed) {
        return UsageError(command,
                          "--encoding takes gbk, utf-8 or auto, not '" + Shown(*word) + "'");
    }
    encoding = *parsed;
    return EXIT_OK;
}

// A path in `given` wins over the remembered one. With `optional`, EXIT_OK can also mean that no
// file was opened and `config` is empty; a file that is given, or remembered and usable, must
// still open.
int LoadConfig(std::string_view command, const std::optional<std::string>& given,
               const std::optional<std::string>& encodingWord, DdrConfig& config, bool loadTable,
               bool optional) {
    config.Clear();
    std::string path;
    NameEncoding encoding = NameEncoding::autoDetect;
    // Checked before the path, so a bad encoding word is an error even where `optional` would
    // return without loading anything.
    if (const int rc = ParseEncodingOption(command, encodingWord, encoding); rc != EXIT_OK) {
        return rc;
    }
    if (given) {
        path = *given;
        // An empty name is refused here and does not fall back to the remembered file.
        if (path.empty()) {
            return UsageError(command, "--config needs a file name");
        }
    } else {
        CBrantelState state;
        LoadBrantelSettings(state);
        if (optional && !IsUsablePath(state.m_strConfigFile)) {
            return EXIT_OK;
        }
        if (state.m_strConfigFile.empty()) {
            // A settings file that is there but gives no path: say why.
            const std::string found = FindToolSettingsFile();
            std::string why;
            // This test must come before the next one: an ignored settings file also has a
            // non-empty `found`, and would otherwise be reported as merely lacking the key.
            // FromFile leaves its reason in `why`.
            if (!found.empty() && !platform::IniFile::FromFile(found, why).Exists()) {
                Err("brantel: no DDR configuration file: the tool settings file %s is ignored "
                    "(%s): remove it and remember a file with 'brantel use FILE', or give "
                    "--config FILE\n",
                    Shown(found), Shown(why));
                return EXIT_USAGE;
            }
            if (!found.empty()) {
                Err("brantel: no DDR configuration file: the tool settings file %s remembers "
                    "none ([%s] has no %s=); give --config FILE, or remember one with "
                    "'brantel use FILE'\n",
                    Shown(found), Utf8Text::Ascii(TOOL_SETTINGS_SECTION),
                    Utf8Text::Ascii(TOOL_SETTINGS_KEY));
                return EXIT_USAGE;
            }
            Err("brantel: no DDR configuration file: give --config FILE, or remember "
                "one in %s with 'brantel use FILE'\n",
                ToolSettingsPlaces());
            return EXIT_USAGE;
        }
        // Only a remembered path has to pass this test; one given with --config goes straight to
        // Open.
        if (!IsUsablePath(state.m_strConfigFile)) {
            Err("brantel: the remembered DDR configuration file %s does not contain "
                "\"ini\", so it is not loaded: give --config FILE, or remember another "
                "one with 'brantel use FILE'\n",
                Shown(state.m_strConfigFile));
            return EXIT_USAGE;
        }
        path = state.m_strConfigFile;
    }
    if (Utf8Text problem; !config.Open(path, encoding, loadTable, problem)) {
        Err("brantel: %s\n", problem);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

namespace {

// "DDR_CONFIG_0001 (Name) reads two ways" and why, for a refusal or a warning.
Utf8Text TwoReadings(const DdrConfig& config, const ReadingDifference& difference) {
    return Shown(config.Path()) + ": " + DescribeSetUp(config, difference.index) +
           " reads two ways: " + difference.cause + "; " + difference.what;
}

// How to choose the reading, and how to fix the file.
Utf8Text HowToChoose(const ReadingDifference& difference) {
    // The advice depends on the wording of `cause`: if the words "line break" change where that
    // text is made, the CRLF hint disappears without an error.
    const bool lineBreak = difference.cause.str().find("line break") != std::string::npos;
    return "choose the reading with --encoding gbk (code page 936, as the Windows tool "
           "reads the file on a Chinese Windows) or --encoding utf-8 (byte by byte, as it "
           "reads it on a Western Windows), or fix the file (" +
           (lineBreak ? Utf8Text("CRLF line ends, or line ") : Utf8Text("line ")) +
           Utf8Text::Number(difference.line) + ", which 'brantel check' names)";
}

// The record a number form of a section names ("3", "0003", "DDR_CONFIG_3",
// "ddr-config-0003", "config 3"): its index, MAX_DDR_CONFIG for a number beyond the
// table (0, 257), or -1 when `text` is no number form.
int RecordOfNumberForm(std::string_view text) {
    // Dropping all other characters makes separators irrelevant: "ddr-config-0003" becomes
    // "DDRCONFIG0003".
    std::string compact;  // the letters (upper case) and digits
    for (const char c : UpperAscii(text)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            compact += c;
        }
    }
    std::string_view rest = compact;
    // The longest prefix has to be tried first, because only one is removed: taking "DDR" off
    // "DDRCONFIG3" would leave "CONFIG3", which is no number.
    for (const std::string_view prefix : {"DDRCONFIG", "CONFIG", "DDR"}) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != rest.npos) {
        return -1;
    }
    // For all zeros the search gives npos, and remove_prefix may not go past the end, hence the
    // min; "0000" then ends up empty and counts as beyond the table.
    rest.remove_prefix(std::min(rest.find_first_not_of('0'), rest.size()));
    // The limit of three digits, counted after the leading zeros, also keeps stoi from overflowing
    // on a long number.
    if (rest.empty() || rest.size() > 3) {
        return MAX_DDR_CONFIG;
    }
    const int number = std::stoi(std::string(rest));
    // Sections count from 1 and records from 0: "0256" gives 255, the last record, while 257 gives
    // MAX_DDR_CONFIG.
    return number <= MAX_DDR_CONFIG ? number - 1 : MAX_DDR_CONFIG;
}

// The set-ups of the file that `setUp`, which names none, most likely meant: the
// section of a number form, else the display names equal but for case, else the display
// name nearest by the edit distance check uses.
std::vector<int> SuggestedSetUps(const DdrConfig& config, std::string_view setUp) {
    // A number form is settled here: when its record is beyond the table or has neither section
    // nor name, nothing is suggested, and the names are not searched.
    if (const int i = RecordOfNumberForm(setUp); i >= 0) {
        if (i < MAX_DDR_CONFIG && (config.HasSection(i) || config.Table()[i].szName[0] != '\0')) {
            return {i};
        }
        return {};
    }
    const std::string wanted = UpperAscii(FromNative(setUp).str());
    std::vector<int> found;
    std::vector<std::string> names;
    // Runs parallel to `names`, since unnamed records are skipped: if only records 0 and 4 have
    // names, position 1 stands for record 4.
    std::vector<int> records;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (config.Table()[i].szName[0] == '\0') {
            continue;
        }
        names.push_back(UpperAscii(config.DisplayName(i).str()));
        records.push_back(i);
        if (names.back() == wanted) {
            found.push_back(i);
        }
    }
    if (!found.empty() || wanted.empty()) {
        return found;
    }
    // The views point into the strings of `names`, so they are made only once that vector has
    // stopped growing.
    const std::vector<std::string_view> views(names.begin(), names.end());
    if (const int near = ClosestWord(wanted, views); near >= 0) {
        found.push_back(records[static_cast<std::size_t>(near)]);
    }
    return found;
}

}  // namespace

// An empty result means the set-up has one reading and may be written. Nothing is printed here;
// RequireOneReading does that.
std::optional<Utf8Text> TwoReadingsRefusal(const DdrConfig& config, int index) {
    const ReadingDifference* difference = config.Ambiguity(index);
    if (difference == nullptr) {
        return std::nullopt;
    }
    return TwoReadings(config, *difference) + "; this run reads it " +
           ReadingName(config.Reading()) + ", so nothing is written: " + HowToChoose(*difference);
}

// Call this before the first byte is written, since the message tells the user that nothing is
// written.
int RequireOneReading(const DdrConfig& config, int index) {
    if (const std::optional<Utf8Text> refusal = TwoReadingsRefusal(config, index)) {
        Err("brantel: %s\n", *refusal);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Unlike RequireOneReading this stops nothing; indices with a single reading are passed over, and
// an index listed twice is warned about twice.
void WarnTwoReadings(const DdrConfig& config, const std::vector<int>& indices) {
    for (const int index : indices) {
        if (const ReadingDifference* difference = config.Ambiguity(index)) {
            Note("warning: " + TwoReadings(config, *difference) + "; shown as read " +
                 ReadingName(config.Reading()) + ", and a write of it is refused: " +
                 HowToChoose(*difference));
        }
    }
}

void WarnTwoReadings(const DdrConfig& config) {
    std::vector<int> all;
    for (const ReadingDifference& difference : config.ReadingDifferences()) {
        all.push_back(difference.index);
    }
    WarnTwoReadings(config, all);
}


// Returns EXIT_FAILED whether or not it finds a suggestion, so a caller can return its result
// directly.
int NoSuchSetUp(const DdrConfig& config, const std::string& setUp) {
    Err("brantel: %s: no set-up '%s': it is neither a section name "
        "(DDR_CONFIG_0001 to DDR_CONFIG_0256) nor a DDR_NAME of the file\n",
        Shown(config.Path()), Shown(setUp));
    const std::vector<int> suggested = SuggestedSetUps(config, setUp);
    if (suggested.empty()) {
        Err("brantel: see 'brantel list' for the set-ups of the file\n");
        return EXIT_FAILED;
    }
    Utf8Text meant;
    for (std::size_t n = 0; n < suggested.size(); ++n) {
        // Several suggestions arise when names differ from the wanted one only in case; they are
        // joined with " or " into one question.
        meant += (n == 0 ? Utf8Text() : Utf8Text(" or ")) + DescribeSetUp(config, suggested[n]);
    }
    Err("brantel: did you mean %s? (see 'brantel list')\n", meant);
    return EXIT_FAILED;
}

// Several set-ups can share a DDR_NAME, so a name with more than one match is refused with the
// list of sections, and the first is not simply taken.
int FindOneSetUp(const DdrConfig& config, const std::string& setUp, int& index) {
    const std::vector<int> found = config.FindSetUps(setUp);
    if (found.empty()) {
        return NoSuchSetUp(config, setUp);
    }
    if (found.size() > 1) {
        Utf8Text sections;
        for (const int i : found) {
            sections += (sections.empty() ? Utf8Text() : Utf8Text(" ")) + SectionName(i);
        }
        Err("brantel: %s: the name '%s' belongs to more than one set-up (%s); give the "
            "section name of the one to write\n",
            Shown(config.Path()), Shown(setUp), sections);
        return EXIT_FAILED;
    }
    index = found.front();
    return EXIT_OK;
}

// `index` must be a valid record, as the table is read unchecked. Control bytes in the name are
// escaped because the text goes into messages.
Utf8Text DescribeSetUp(const DdrConfig& config, int index) {
    Utf8Text text = SectionName(index);
    if (config.Table()[index].szName[0] != '\0') {
        text += " (" + EscapeControlBytes(config.DisplayName(index)) + ")";
    }
    return text;
}

// The returned function keeps a reference to `config`, so it must not outlive it.
NameToUtf8 NamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return EscapeControlBytes(config.ToUtf8(raw)); };
}

// Leaves control bytes as they are, which lets NameProblem see them when RequestedName passes this
// in. The lifetime rule of NamesOf holds here too.
NameToUtf8 JsonNamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return config.ToUtf8(raw); };
}

// Has to run before the command changes anything, as its message says that nothing was done.
int CheckArgumentsInCodePage(std::string_view command) {
    const std::optional<std::string> lost = platform::ArgumentNotInCodePage();
    if (!lost) {
        return EXIT_OK;
    }
    return UsageError(command, "the argument '" + EscapeControlBytes(*lost) +
                                   "' has characters the code page of this system cannot "
                                   "hold; nothing was done");
}

// Needs a loaded `config`: the path "-" stands for standard input, which can be read but not
// written back.
int CheckWritable(std::string_view command, const DdrConfig& config) {
    if (config.Path() == "-") {
        return UsageError(command, "standard input cannot be edited; give --config FILE");
    }
    return EXIT_OK;
}

// Turns the typed UTF-8 name into the bytes the file would hold; `raw` is therefore in the file's
// encoding and not for display.
int RequestedName(std::string_view command, const DdrConfig& config, const std::string& given,
                  std::string& raw) {
    const std::optional<std::string> converted = config.FromUtf8(given);
    if (!converted) {
        // The conversion fails for two reasons, told apart by whether the input is valid UTF-8: a
        // character GBK lacks, or broken input.
        return UsageError(
            command, "the name '" + EscapeControlBytes(given) +
                         "' cannot be written into " + Shown(config.Path()) +
                         (IsValidUtf8(given)
                              ? Utf8Text(": its names are GBK, which has no such character")
                              : Utf8Text(": it is not UTF-8")));
    }
    // The check looks at the converted bytes, not the typed text, because those are what would be
    // stored.
    if (const std::optional<Utf8Text> problem = NameProblem(*converted, JsonNamesOf(config))) {
        return UsageError(command, "the name '" + EscapeControlBytes(given) + "' " + *problem);
    }
    raw = *converted;
    return EXIT_OK;
}
