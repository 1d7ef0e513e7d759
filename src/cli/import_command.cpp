// import: a target's block as a set-up of the DDR configuration file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/config_options.h"
#include "cli/edit.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "ddr/ddrwrite.h"
#include "ddr/imageblock.h"
#include "ddr/values.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "ini/inifile.h"
#include "platform/textconv.h"
#include "text/escape.h"
#include "text/gbk.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// Before the DDR configuration file is read: a section name and a name.
int CheckImport(const ParsedOptions& options) {
    const std::string& sectionName = *options.section;
    if (FindDdrSection(sectionName) < 0) {
        return UsageError("import", "'" + Shown(sectionName) +
                                        "' is not a section name (DDR_CONFIG_0001 to "
                                        "DDR_CONFIG_0256)");
    }
    if (options.name->empty()) {
        return UsageError("import",
                          "missing --name NAME (a set-up without a name is never listed)");
    }
    return EXIT_OK;
}

}  // namespace

int RunImport(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    const std::string& sectionName = *options.section;
    const int index = FindDdrSection(sectionName);
    // In UTF-8, as the argument of any code page is.
    const std::string name = platform::NativeToUtf8(*options.name);
    const std::string& image = options.positionals[0];
    const long offset = options.secondBlock ? TARGET2_BLOCK_OFFSET : TARGET1_BLOCK_OFFSET;
    unsigned char block[DDR_BLOCK_SIZE];
    if (Utf8Text problem; !ReadImageBlock(image, offset, block, problem)) {
        Err("brantel: %s: %s\n", ImageLabel(image), problem);
        return EXIT_FAILED;
    }
    std::uint32_t values[DDR_REG_COUNT];
    DecodeRegisterBlock(block, values);
    SetUpRequest request;
    for (std::size_t k = 0; k < request.values.size(); ++k) {
        request.values[k] = values[k];
        request.texts[k] = Hex32(values[k]).str();
    }
    if (options.print) {
        std::string raw = name;
        NameEncoding encoding = NameEncoding::autoDetect;
        if (const int rc = EncodingOption("import", options, encoding); rc != EXIT_OK) {
            return rc;
        }
        if (encoding == NameEncoding::gbk) {
            const std::optional<std::string> converted = Utf8ToGbk(name);
            if (!converted) {
                return UsageError("import", "the name '" + EscapeControlBytes(name) +
                                                "' cannot be written in GBK");
            }
            raw = *converted;
        }
        const bool gbk = encoding == NameEncoding::gbk;
        if (const std::optional<Utf8Text> problem =
                NameProblem(raw, [gbk](std::string_view text) {
                    return SanitizeUtf8(gbk ? GbkToUtf8(text) : std::string(text));
                })) {
            return UsageError("import", "the name '" + EscapeControlBytes(name) + "' " + *problem);
        }
        std::string text = "[" + sectionName + "]\n" + DDR_NAME_KEY + "=" + raw + "\n";
        for (std::size_t k = 0; k < request.values.size(); ++k) {
            text += std::string(g_pszDdrRegKeys[k]) + "=" + request.texts[k] + "\n";
        }
        // The INI text in the encoding the file is to hold: its bytes as they are.
        OutBytes(text);
        return EXIT_OK;
    }
    DdrConfig& config = run.config;
    if (const int rc = CheckWritable("import", config); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireOneReading(config, index); rc != EXIT_OK) {
        return rc;
    }
    std::string raw;
    if (const int rc = RequestedName("import", config, name, raw); rc != EXIT_OK) {
        return rc;
    }
    request.name = std::move(raw);
    if (!options.force) {
        const std::vector<std::string_view> keys(std::begin(g_pszDdrRegKeys),
                                                 std::end(g_pszDdrRegKeys));
        const platform::IniFile::SectionLookup existing =
            config.File().LookUpSection(sectionName, keys);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (const std::optional<platform::IniFile::Entry>& entry = existing.entries[k]) {
                Err("brantel: %s: %s already has registers (%s on line %u); give "
                    "--force to replace them\n",
                    Shown(config.Path()), Utf8Text::Ascii(sectionName),
                    Utf8Text::Ascii(g_pszDdrRegKeys[k]), entry->line);
                return EXIT_FAILED;
            }
        }
    }
    return WriteSetUpRequest(config, index, request, options.dryRun, options.force);
}

namespace {

constexpr char kPrintConflict[] =
    "--print writes nothing, so --force and --dry-run do not go with it";

constexpr OptionSpec kOptions[] = {
    ValueOption("--section", &ParsedOptions::section, "SECTION",
                "the set-up to write, DDR_CONFIG_0001 ... DDR_CONFIG_0256")
        .Sections()
        .Required(),
    ValueOption("--name", &ParsedOptions::name, "NAME",
                "its display name, in UTF-8 (a set-up without a name is never listed)")
        .Required(),
    FlagOption("--second", &ParsedOptions::secondBlock,
               "take the block at byte 3840 (of a second target) instead of byte 16"),
    FlagOption("--force", &ParsedOptions::force,
               "replace a section that already has registers, and edit a file that has "
               "other names (hard links) too")
        .Excludes("f"),
    kDryRunOption.Help("print the change and write nothing").Excludes("p"),
    FlagOption("--print", &ParsedOptions::print,
               "print the section as INI text (the name in UTF-8, or in GBK with --encoding gbk) "
               "and write nothing")
        .Excludes("pf", kPrintConflict),
    kConfigFileOption.Hidden(),
    kEncodingOption.Hidden(),
};

}  // namespace

extern const Command kImportCommand = {
    .name = "import",
    .run = RunImport,
    .options = kOptions,
    .operands = "IMAGE",
    .operandCount = 1,
    .operandName = "IMAGE",
    .needs = Needs::table,
    .needsNothingWith = &ParsedOptions::print,  // it prints the section, writes no file
    .check = CheckImport,
    .help =
        "    Takes the block at byte 16 of IMAGE (3840 with --second) and writes it into the\n"
        "    DDR configuration file as the set-up SECTION (DDR_CONFIG_0001 ... DDR_CONFIG_0256)\n"
        "    with the display name NAME, in the way set writes (--config FILE as there).\n"
        "    A section that already has registers is replaced only with --force. --dry-run\n"
        "    prints the change and writes nothing. --print prints the section as INI text\n"
        "    (the name in UTF-8, or in GBK with --encoding gbk) and writes nothing.\n",
    .summary = "take a set-up from the block of an image",
};
