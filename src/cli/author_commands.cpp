// diff, set and import: reviewing and editing DDR configuration files, judged by what
// the loader reads from them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/print.h"
#include "cli/setups.h"
#include "ddr/ddrwrite.h"
#include "ddr/setupdiff.h"
#include "platform/filereplace.h"
#include "platform/fullpath.h"
#include "platform/inifile.h"

namespace {

constexpr char kNameKey[] = "DDR_NAME";
constexpr std::size_t kIntReadSize = 30;  // the integer reader's buffer, NUL included
constexpr OptionSpec kDryRunOption{"--dry-run", false};

// Loads the file `path` as `command` loads its --config file, with the other options
// (--encoding) as given, and takes the records the loader read from it.
int LoadSetUps(std::string_view command, const ParsedOptions& options, const std::string& path,
               DdrConfig& config, SetUpTable& table) {
    ParsedOptions withPath = options;
    withPath.values.insert_or_assign("--config", path);
    if (const int rc = config.Load(command, withPath, true); rc != EXIT_OK) {
        return rc;
    }
    table = LoadedSetUps();
    return EXIT_OK;
}

// Names as the text output shows them: UTF-8, control bytes escaped.
NameToUtf8 NamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return EscapeControlBytes(config.ToUtf8(raw)); };
}

// Names as JSON strings hold them (JsonEscape escapes the rest).
NameToUtf8 JsonNamesOf(const DdrConfig& config) {
    return [&config](std::string_view raw) { return config.ToUtf8(raw); };
}

std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && platform::IsProfileBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && platform::IsProfileBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// 0..15 for a register key as lookups compare it (trimmed, ASCII letters folded), or -1.
int RegisterKeyIndex(std::string_view key) {
    key = TrimBlanks(key);
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        const std::string_view known = g_pszDdrRegKeys[static_cast<std::size_t>(k)];
        bool same = known.size() == key.size();
        for (std::size_t i = 0; same && i < key.size(); ++i) {
            const char c =
                key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
            same = c == known[i];
        }
        if (same) {
            return k;
        }
    }
    return -1;
}

bool IsNameKey(std::string_view key) {
    key = TrimBlanks(key);
    constexpr std::string_view kName = kNameKey;
    if (key.size() != kName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c =
            key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
        if (c != kName[i]) {
            return false;
        }
    }
    return true;
}

// What the loader reads from `key` = `value` in a section: the profile writer's rules
// (leading blanks dropped) and the reader's (trimmed, unquoted, cut to the buffer).
platform::IniFile WrittenAlone(std::string_view key, std::string_view value) {
    return platform::IniFile::FromBytes("[s]\r\n" + std::string(key) + "=" + std::string(value) +
                                        "\r\n");
}

// Why the integer reader would not read `value` as the whole 32-bit integer it spells,
// with what it would read; nullopt when it reads it so.
std::optional<std::string> ValueProblem(const std::string& value) {
    const std::string readsAs = Hex32(WrittenAlone("k", value).GetInt("s", "k", 0));
    if (value.size() >= kIntReadSize) {
        return "is " + std::to_string(value.size()) +
               " bytes long; the reader takes only the first " + std::to_string(kIntReadSize - 1) +
               ", which read as " + readsAs;
    }
    if (value.find_first_of("\"'") != std::string::npos) {
        return "has quotes; give the integer alone";
    }
    const platform::ProfileIntReading reading = platform::ReadProfileInt(value);
    if (reading.digits == 0 || reading.end != value.size()) {
        std::string problem = "is not a whole integer; it reads as " + readsAs;
        if (value.find("0X") != std::string::npos || value.find("0O") != std::string::npos ||
            value.find("0B") != std::string::npos) {
            problem += " (the prefixes 0x, 0o and 0b are lower case)";
        }
        return problem;
    }
    if (reading.wrapped) {
        return "does not fit in 32 bits; it reads as " + readsAs;
    }
    return std::nullopt;
}

// Why the loader would not read `raw` (a name as the file is to hold it) back as it is,
// with what it would read; nullopt when it would.
std::optional<std::string> NameProblem(const std::string& raw, const NameToUtf8& toUtf8) {
    if (raw.find_first_of("\r\n") != std::string::npos) {
        return "has a line break, which would end the line in the file";
    }
    if (raw.size() >= DDR_NAME_SIZE) {
        return "is " + std::to_string(raw.size()) + " bytes long in the file; the reader keeps " +
               "only the first " + std::to_string(DDR_NAME_SIZE - 1);
    }
    const std::string back =
        WrittenAlone(kNameKey, raw).GetString("s", kNameKey, "", DDR_NAME_SIZE);
    if (back != raw) {
        return "would read back as '" + EscapeControlBytes(toUtf8(back)) +
               "' (blanks at either end and one pair of quotes around it are not kept)";
    }
    return std::nullopt;
}

// The whole content of the file at `path`; false after a message.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) {
        content << in.rdbuf();
    }
    if (!in || in.bad()) {
        Err("brantel: %s: cannot be read\n", Shown(path).c_str());
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

// What one set-up is to read after an edit: the name and the registers that are given.
struct SetUpRequest {
    std::optional<std::string> name;  // as the file is to hold it
    std::array<std::optional<std::uint32_t>, DDR_REG_COUNT> values;
    std::array<std::string, DDR_REG_COUNT> texts;  // each given value as it is written
};

// Writes `request` into the section of record `index` of the file `config` has read,
// key by key with the profile writer's rules, so every other byte stays. Before the file
// is touched, the new content is read as the loader reads it: it must give the request
// for that set-up and the old records for all others. The file is then replaced whole
// and loaded again, and put back as it was when it does not read as asked. Prints the
// changes as diff does (with `dryRun` only that). Returns EXIT_OK or EXIT_FAILED.
int WriteSetUpRequest(const DdrConfig& config, int index, const SetUpRequest& request,
                      bool dryRun) {
    const std::string& path = config.Path();
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];
    std::string oldBytes;
    if (!ReadWholeFile(path, oldBytes)) {
        return EXIT_FAILED;
    }
    const SetUpTable oldTable = ReadSetUps(platform::IniFile::FromBytes(oldBytes));
    SetUpTable expected = oldTable;
    SetUpRecord& wanted = expected[static_cast<std::size_t>(index)];

    std::string newBytes = oldBytes;
    const auto write = [&newBytes, section](std::string_view key, std::string_view value) {
        if (std::optional<std::string> edited =
                platform::ApplyProfileWrite(newBytes, section, key, value)) {
            newBytes = std::move(*edited);
        }
    };
    if (request.name) {
        write(kNameKey, *request.name);
        wanted.name = *request.name;
    }
    for (std::size_t k = 0; k < request.values.size(); ++k) {
        if (request.values[k]) {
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

    const SetUpTable newTable = ReadSetUps(platform::IniFile::FromBytes(newBytes));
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
    // From the absolute path: the Windows profile functions look for a relative name in
    // the Windows folder.
    const std::string absolute = platform::AbsolutePath(path);
    LoadDdrInfo(absolute.empty() ? path : absolute);
    if (LoadedSetUps() != expected) {
        const platform::FileReplaceResult restored = platform::ReplaceFileContent(path, oldBytes);
        Err("brantel: %s: the file did not read back as written; %s\n", Shown(path).c_str(),
            restored ? "the old content is back"
                     : ("putting the old content back failed too: " + Shown(restored.Describe()))
                           .c_str());
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Reads the 64 bytes at `offset` of the file `name` into `block`; false after a message
// naming the file and the cause.
bool ReadImageBlock(const std::string& name, long offset, unsigned char (&block)[DDR_BLOCK_SIZE]) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        Err("brantel: %s: is a folder, not a file\n", Shown(name).c_str());
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        Err("brantel: %s: cannot be opened\n", Shown(name).c_str());
        return false;
    }
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(block), DDR_BLOCK_SIZE);
    if (in.gcount() != DDR_BLOCK_SIZE) {
        Err("brantel: %s: the file ends before byte %ld, the end of its block\n",
            Shown(name).c_str(), offset + DDR_BLOCK_SIZE);
        return false;
    }
    return true;
}

// The file a command that edits the DDR configuration file writes: not standard input.
int CheckWritable(std::string_view command, const DdrConfig& config) {
    if (config.Path() == "-") {
        return UsageError(command, "standard input cannot be edited; give --config FILE");
    }
    return EXIT_OK;
}

// The name given with --name (in UTF-8) as the file is to hold it; EXIT_OK or EXIT_USAGE
// after a message.
int RequestedName(std::string_view command, const DdrConfig& config, const std::string& given,
                  std::string& raw) {
    const std::optional<std::string> converted = config.FromUtf8(given);
    if (!converted) {
        return UsageError(
            command, "the name '" + EscapeControlBytes(SanitizeUtf8(given)) +
                         "' cannot be written into " + Shown(config.Path()) +
                         (IsValidUtf8(given) ? ": its names are GBK, which has no such character"
                                             : ": it is not UTF-8"));
    }
    if (const std::optional<std::string> problem = NameProblem(*converted, JsonNamesOf(config))) {
        return UsageError(command, "the name '" + EscapeControlBytes(given) + "' " + *problem);
    }
    raw = *converted;
    return EXIT_OK;
}

std::string RegisterKeyList() {
    std::string list;
    for (const char* key : g_pszDdrRegKeys) {
        list += list.empty() ? "" : " ";
        list += key;
    }
    return list;
}

}  // namespace

int RunDiff(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kEncodingOption, {"--json", false}};
    ParseResult parsed = ParseOptions("diff", args, kSpecs, kAnyPositionalCount, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    if (options.positionals.size() < 2) {
        return UsageError("diff",
                          options.positionals.empty() ? "missing OLD and NEW" : "missing NEW");
    }
    if (options.positionals.size() > 2) {
        return UsageError("diff", "compares two files, OLD and NEW, not '" +
                                      EscapeControlBytes(options.positionals[2]) + "' as well");
    }
    DdrConfig oldConfig, newConfig;
    SetUpTable oldTable, newTable;
    // Any trouble is exit 2, since 1 means that the files differ.
    if (LoadSetUps("diff", options, options.positionals[0], oldConfig, oldTable) != EXIT_OK ||
        LoadSetUps("diff", options, options.positionals[1], newConfig, newTable) != EXIT_OK) {
        return EXIT_USAGE;
    }
    const std::vector<SetUpChange> changes = DiffSetUps(oldTable, newTable);
    if (options.Has("--json")) {
        OutText(FormatSetUpChangesJson(changes, Shown(oldConfig.Path()), Shown(newConfig.Path()),
                                       JsonNamesOf(oldConfig), JsonNamesOf(newConfig))
                    .c_str());
    } else {
        OutText(FormatSetUpChanges(changes, NamesOf(oldConfig), NamesOf(newConfig)).c_str());
    }
    return changes.empty() ? EXIT_OK : EXIT_FAILED;
}

int RunSet(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {
        kConfigOption, kEncodingOption, kDryRunOption, {"--name", true}};
    ParseResult parsed = ParseOptions("set", args, kSpecs, kAnyPositionalCount, "");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    if (options.positionals.empty()) {
        return UsageError("set", "missing SET-UP");
    }
    if (options.positionals.size() == 1 && !options.Has("--name")) {
        return UsageError("set", "nothing to set: give KEY=VALUE or --name NAME");
    }
    SetUpRequest request;
    for (std::size_t n = 1; n < options.positionals.size(); ++n) {
        const std::string& arg = options.positionals[n];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            return UsageError("set", "'" + EscapeControlBytes(arg) + "' is not KEY=VALUE");
        }
        const std::string_view key = std::string_view(arg).substr(0, eq);
        const std::string value(TrimBlanks(std::string_view(arg).substr(eq + 1)));
        const int k = RegisterKeyIndex(key);
        if (k < 0) {
            if (IsNameKey(key)) {
                return UsageError("set", "give the display name with --name NAME");
            }
            return UsageError("set", "unknown register key '" + EscapeControlBytes(key) +
                                         "'; the keys are " + RegisterKeyList());
        }
        const auto slot = static_cast<std::size_t>(k);
        if (request.values[slot]) {
            return UsageError("set", std::string(g_pszDdrRegKeys[slot]) + " is given twice");
        }
        if (const std::optional<std::string> problem = ValueProblem(value)) {
            return UsageError("set", std::string(g_pszDdrRegKeys[slot]) + ": '" +
                                         EscapeControlBytes(value) + "' " + *problem);
        }
        request.values[slot] = platform::ReadProfileInt(value).value;
        request.texts[slot] = value;
    }
    DdrConfig config;
    if (const int rc = config.Load("set", options, true); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = CheckWritable("set", config); rc != EXIT_OK) {
        return rc;
    }
    if (options.Has("--name")) {
        std::string raw;
        // An argument is in the narrow code page of the system.
        if (const int rc = RequestedName("set", config, Shown(options.Value("--name")), raw);
            rc != EXIT_OK) {
            return rc;
        }
        request.name = std::move(raw);
    }
    int index = -1;
    if (const int rc = FindOneSetUp(config, options.positionals[0], index); rc != EXIT_OK) {
        return rc;
    }
    return WriteSetUpRequest(config, index, request, options.Has("--dry-run"));
}

int RunImport(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {
        kConfigOption,       kEncodingOption,  kDryRunOption,      {"--second", false},
        {"--section", true}, {"--name", true}, {"--force", false}, {"--print", false}};
    ParseResult parsed = ParseOptions("import", args, kSpecs, 1, "IMAGE");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    if (!options.Has("--section")) {
        return UsageError("import", "missing --section DDR_CONFIG_NNNN");
    }
    const std::string sectionName = options.Value("--section");
    const int index = FindDdrSection(sectionName);
    if (index < 0) {
        return UsageError("import", "'" + EscapeControlBytes(sectionName) +
                                        "' is not a section name (DDR_CONFIG_0001 to "
                                        "DDR_CONFIG_0256)");
    }
    // In UTF-8, as the argument of any code page is.
    const std::string name = Shown(options.Value("--name"));
    if (name.empty()) {
        return UsageError("import",
                          "missing --name NAME (a set-up without a name is never listed)");
    }
    if (options.Has("--print") && (options.Has("--force") || options.Has("--dry-run"))) {
        return UsageError("import",
                          "--print writes nothing, so --force and --dry-run do not go with it");
    }
    const std::string& image = options.positionals[0];
    const long offset = options.Has("--second") ? TARGET2_BLOCK_OFFSET : TARGET1_BLOCK_OFFSET;
    unsigned char block[DDR_BLOCK_SIZE];
    if (!ReadImageBlock(image, offset, block)) {
        return EXIT_FAILED;
    }
    std::uint32_t values[DDR_REG_COUNT];
    DecodeRegisterBlock(block, values);
    SetUpRequest request;
    for (std::size_t k = 0; k < request.values.size(); ++k) {
        request.values[k] = values[k];
        request.texts[k] = Hex32(values[k]);
    }
    if (options.Has("--print")) {
        std::string raw = name;
        const std::optional<NameEncoding> encoding =
            ParseNameEncoding(options.Has("--encoding") ? options.Value("--encoding") : "auto");
        if (!encoding) {
            return UsageError("import", "--encoding takes gbk, utf-8 or auto, not '" +
                                            options.Value("--encoding") + "'");
        }
        if (*encoding == NameEncoding::gbk) {
            const std::optional<std::string> converted = Utf8ToGbk(name);
            if (!converted) {
                return UsageError("import", "the name '" + EscapeControlBytes(SanitizeUtf8(name)) +
                                                "' cannot be written in GBK");
            }
            raw = *converted;
        }
        const bool gbk = *encoding == NameEncoding::gbk;
        if (const std::optional<std::string> problem =
                NameProblem(raw, [gbk](std::string_view text) {
                    return gbk ? GbkToUtf8(text).value_or(SanitizeUtf8(text)) : SanitizeUtf8(text);
                })) {
            return UsageError("import", "the name '" + EscapeControlBytes(name) + "' " + *problem);
        }
        std::string text = "[" + sectionName + "]\n" + kNameKey + "=" + raw + "\n";
        for (std::size_t k = 0; k < request.values.size(); ++k) {
            text += std::string(g_pszDdrRegKeys[k]) + "=" + request.texts[k] + "\n";
        }
        OutText(text.c_str());
        return EXIT_OK;
    }
    DdrConfig config;
    if (const int rc = config.Load("import", options, true); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = CheckWritable("import", config); rc != EXIT_OK) {
        return rc;
    }
    std::string raw;
    if (const int rc = RequestedName("import", config, name, raw); rc != EXIT_OK) {
        return rc;
    }
    request.name = std::move(raw);
    if (const platform::IniFile::Section* existing = config.File().FindSection(sectionName);
        existing != nullptr && !options.Has("--force")) {
        for (const char* key : g_pszDdrRegKeys) {
            if (const platform::IniFile::Entry* entry = config.File().FindEntry(*existing, key)) {
                Err("brantel: %s: %s already has registers (%s on line %u); give "
                    "--force to replace them\n",
                    Shown(config.Path()).c_str(), sectionName.c_str(), key, entry->line);
                return EXIT_FAILED;
            }
        }
    }
    return WriteSetUpRequest(config, index, request, options.Has("--dry-run"));
}
