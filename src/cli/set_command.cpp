// set: changes registers and the name of one set-up of the DDR configuration file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/edit.h"
#include "cli/options.h"
#include "ddr/config.h"
#include "ddr/values.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "platform/textconv.h"
#include "text/editdistance.h"
#include "text/escape.h"

namespace {

// Joins the register keys with blanks, in table order, for the message about an unknown key.
Utf8Text RegisterKeyList() {
    Utf8Text list;
    for (int k = 0; k < DDR_REG_COUNT; ++k) {
        list += (k == 0 ? Utf8Text() : Utf8Text(" ")) + RegisterKeyName(k);
    }
    return list;
}

// The KEY=VALUE arguments of `options` as the values of `request`: EXIT_OK, or a usage
// error after its message.
int Assignments(const ParsedOptions& options, SetUpRequest& request) {
    if (options.positionals.empty()) {
        return UsageError("set", "missing SET-UP");
    }
    if (options.positionals.size() == 1 && !options.name) {
        return UsageError("set", "nothing to set: give KEY=VALUE or --name NAME");
    }
    for (std::size_t n = 1; n < options.positionals.size(); ++n) {
        const std::string& arg = options.positionals[n];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            return UsageError("set", "'" + Shown(arg) + "' is not KEY=VALUE");
        }
        const std::string_view key = std::string_view(arg).substr(0, eq);
        const std::string value(TrimBlanks(std::string_view(arg).substr(eq + 1)));
        const int k = RegisterKeyIndex(key);
        if (k < 0) {
            if (IsNameKey(key)) {
                return UsageError("set", "give the display name with --name NAME");
            }
            // A misspelling is named by the key it is nearest to, as check names it.
            const std::string folded = UpperAscii(TrimBlanks(key));
            const std::vector<std::string_view> known(g_pszDdrRegKeys.begin(), g_pszDdrRegKeys.end());
            if (const int near = ClosestWord(folded, known); near >= 0) {
                return UsageError("set", "unknown register key '" + Shown(key) +
                                             "'; did you mean " + RegisterKeyName(near) +
                                             "? The keys are " + RegisterKeyList());
            }
            return UsageError("set", "unknown register key '" + Shown(key) + "'; the keys are " +
                                         RegisterKeyList());
        }
        const auto slot = static_cast<std::size_t>(k);
        if (request.values[slot]) {
            return UsageError("set", RegisterKeyName(k) + " is given twice");
        }
        if (const std::optional<Utf8Text> problem = ValueProblem(value)) {
            return UsageError("set", RegisterKeyName(k) + ": '" + Shown(value) + "' " + *problem);
        }
        request.values[slot] = platform::ReadProfileInt(value).value;
        request.texts[slot] = value;
    }
    return EXIT_OK;
}

// Before the DDR configuration file is read.
int CheckSet(const ParsedOptions& options) {
    SetUpRequest request;
    return Assignments(options, request);
}

}  // namespace

int RunSet(const CommandRun& run) {
    const ParsedOptions& options = run.options;
    DdrConfig& config = run.config;
    SetUpRequest request;
    if (const int rc = Assignments(options, request); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = CheckWritable("set", config); rc != EXIT_OK) {
        return rc;
    }
    if (options.name) {
        std::string raw;
        // An argument is in the narrow code page of the system.
        if (const int rc = RequestedName("set", config, platform::NativeToUtf8(*options.name), raw);
            rc != EXIT_OK) {
            return rc;
        }
        request.name = std::move(raw);
    }
    int index = -1;
    if (const int rc = FindOneSetUp(config, options.positionals[0], index); rc != EXIT_OK) {
        return rc;
    }
    if (const int rc = RequireOneReading(config, index); rc != EXIT_OK) {
        return rc;
    }
    // A set-up made here with registers left out would read them as 0 and write that
    // block into a boot image: refused unless --allow-missing, which says which ones.
    if (!config.HasSection(index)) {
        Utf8Text missing;
        int count = 0;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            if (!request.values[static_cast<std::size_t>(k)]) {
                missing += (count++ == 0 ? Utf8Text() : Utf8Text(" ")) + RegisterKeyName(k);
            }
        }
        if (count > 0 && !options.allowMissing) {
            Err("brantel: %s: not changed: it has no section %s, and the set-up made would "
                "read the %d registers not given as 0 (%s); give all sixteen, or "
                "--allow-missing to make it so\n",
                Shown(config.Path()), SectionName(index), count, missing);
            return EXIT_USAGE;
        }
        if (count > 0) {
            Note(SectionName(index) + " is made with " + Utf8Text::Number(count) +
                 " registers that read as 0: " + missing);
        }
    }
    return WriteSetUpRequest(config, index, request, options.dryRun, options.force);
}

namespace {

constexpr OptionSpec kOptions[] = {
    ValueOption("--name", &ParsedOptions::name, "NAME",
                "the new display name, in UTF-8 (written in the file's encoding)"),
    FlagOption("--force", &ParsedOptions::force,
               "edit a file that has other names (hard links) too: this name gets a new file, "
               "the other names keep the old content"),
    kConfigFileOption,
    kDryRunOption.Help("print the changes and write nothing"),
    FlagOption("--allow-missing", &ParsedOptions::allowMissing,
               "make a set-up whose section the file lacks with registers not given (they "
               "read as 0)"),
    kEncodingOption.Hidden(),
};

}  // namespace

extern const Command kSetCommand = {
    .name = "set",
    .run = RunSet,
    .options = kOptions,
    .operands = "SET-UP KEY=VALUE...",
    .operandCount = kAnyPositionalCount,
    .needs = Needs::table,
    .check = CheckSet,
    .help =
        "    Changes registers (KEY is DDR_MODE ... DDR_DDRC_SIZE) and with --name the display\n"
        "    name of one set-up in the DDR configuration file, as the Windows profile writer\n"
        "    does: the first occurrence of a key gets the new value, a missing key or section\n"
        "    is appended, and every other byte of the file stays. A VALUE must be a whole\n"
        "    integer that fits in 32 bits (decimal, 0x, 0o or 0b, optional sign) and read\n"
        "    back as written; a name given in UTF-8 is written in the file's encoding. The\n"
        "    file is locked from the read to the replace, replaced whole only while it is\n"
        "    still the file read, and read back. Added lines end as the file's own do. Names\n"
        "    the file and prints the changes, once made, as diff does; --dry-run only prints\n"
        "    them. A section the file lacks is made only with all sixteen registers, or with\n"
        "    --allow-missing. Exit 1 when the file cannot be read or written or the set-up is\n"
        "    unknown, 2 for a bad KEY=VALUE or name or registers missing.\n",
    .summary = "change registers or the name of a set-up in the file",
};
