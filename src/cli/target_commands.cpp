// write and read: the register block in target files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/batch.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/print.h"
#include "cli/setups.h"
#include "cli/target_preview.h"
#include "ddr/ddrwrite.h"
#include "platform/inputfile.h"
#include "platform/message.h"
#include "platform/targetfile.h"
#include "text/utf8.h"

namespace {

// A file together with the byte at which its block begins.
struct Target {
    std::string name;
    long offset;
};

// The named targets of a write, in the order WriteDdrConfig writes them.
std::vector<Target> NamedTargets(const std::string& first, const std::string& second) {
    // The offset belongs to the option, not to the position in the list: with only the second file
    // named, the list has one entry, and that entry keeps the second offset.
    std::vector<Target> targets;
    if (!first.empty()) {
        targets.push_back({first, TARGET1_BLOCK_OFFSET});
    }
    if (!second.empty()) {
        targets.push_back({second, TARGET2_BLOCK_OFFSET});
    }
    return targets;
}

}  // namespace

// Turns a section name or display name into exactly one record number. On failure it prints the
// reason and leaves `index` alone, so callers must look at the result first.
int FindOneSetUp(const DdrConfig& config, const std::string& setUp, int& index) {
    const std::vector<int> found = config.FindSetUps(setUp);
    if (found.empty()) {
        Err("brantel: %s: no set-up '%s': it is neither a section name "
            "(DDR_CONFIG_0001 to DDR_CONFIG_0256) nor a DDR_NAME of the file\n",
            Shown(config.Path()).c_str(), EscapeControlBytes(setUp).c_str());
        return EXIT_FAILED;
    }
    // A display name need not be unique. Picking one of several could write the wrong registers,
    // so the user gets the section names to choose from.
    if (found.size() > 1) {
        std::string sections;
        for (const int i : found) {
            sections += std::string(" ") + g_pszDdrSections[static_cast<std::size_t>(i)];
        }
        // Each section was added with a blank before it; the + 1 skips the first blank, so the
        // list reads "(DDR_CONFIG_0003 DDR_CONFIG_0007)".
        Err("brantel: %s: the name '%s' belongs to more than one set-up (%s); give the "
            "section name of the one to write\n",
            Shown(config.Path()).c_str(), EscapeControlBytes(setUp).c_str(), sections.c_str() + 1);
        return EXIT_FAILED;
    }
    index = found.front();
    return EXIT_OK;
}

namespace {

// Up to 64 bytes read at `offset` of an opened target.
std::string ReadBlockAt(platform::TargetFile& file, long offset) {
    // Seek and Read may throw platform::CFileException; both callers catch it. A file that ends
    // inside the block is no error here: the string simply comes back shorter.
    file.Seek(static_cast<std::uint64_t>(offset));
    char bytes[DDR_BLOCK_SIZE];
    const std::size_t n = file.Read(bytes, sizeof bytes);
    return std::string(bytes, n);
}

// `bytes` as four lines of sixteen hex pairs, "--" for the bytes the file does not have.
std::string FormatPartialBlock(const std::string& bytes, std::string_view indent) {
    std::string out;
    // Runs over the full block size rather than over the bytes at hand, so old and new blocks line
    // up when printed below each other. With 20 bytes, the second line has four hex pairs and
    // twelve "--", and the last two lines are all "--".
    for (std::size_t i = 0; i < DDR_BLOCK_SIZE; ++i) {
        out += i % 16 == 0 ? std::string(indent) : std::string(" ");
        if (i < bytes.size()) {
            // char may be signed, and HexBytes takes unsigned bytes.
            const auto b = static_cast<unsigned char>(bytes[i]);
            out += HexBytes(&b, 1, "");
        } else {
            out += "--";
        }
        if (i % 16 == 15) {
            out += '\n';
        }
    }
    return out;
}

// Prints what writing `block` into `target` would change; false when the write would
// fail because the file cannot be opened or read.
bool DryRunTarget(const Target& target, const std::string& block) {
    // The preview text is still empty when the open or the read failed, so printing it first does
    // no harm; the reason then follows on standard error.
    const TargetPreview preview = PreviewTargetWrite(target.name, target.offset, block);
    OutText(preview.text.c_str());
    if (!preview.ok) {
        Err("brantel: %s\n", Shown(preview.error).c_str());
    }
    return preview.ok;
}

// Reads the blocks back after a write; false after a message when one differs.
bool VerifyTargets(const std::vector<Target>& targets, const std::string& block,
                   const char* section) {
    // A mismatch does not end the loop, so one run reports on every target.
    bool ok = true;
    for (const Target& target : targets) {
        platform::TargetFile file;
        std::string back;
        // Both a failed open and an exception leave `back` empty. It then differs from the block
        // and is reported as 0 bytes read back, so an unreadable target counts as a failed
        // verification.
        try {
            if (file.Open(target.name)) {
                back = ReadBlockAt(file, target.offset);
            }
        } catch (const platform::CFileException&) {
            back.clear();
        }
        if (back == block) {
            // With --quiet the confirmation is dropped, while the failure message below is printed
            // regardless.
            if (!IsQuiet()) {
                Out("%s: the block at byte %ld is %s\n", Shown(target.name).c_str(), target.offset,
                    section);
            }
        } else {
            Err("brantel: %s: verify failed: the %zu bytes read back at byte %ld differ "
                "from the block of %s\n",
                Shown(target.name).c_str(), back.size(), target.offset, section);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// Describes a write without doing it: opens the target, reads the block now there and puts it
// beside the new one. Either `error` is set and `text` stays empty, or `text` is complete and `ok`
// is true.
TargetPreview PreviewTargetWrite(const std::string& name, long offset, const std::string& block) {
    TargetPreview preview;
    platform::TargetFile file;
    if (!file.Open(name)) {
        preview.error = "Could not open file. (" + name + ": " + file.OpenErrorText() +
                        "); the write would fail";
        return preview;
    }
    std::string old;
    try {
        old = ReadBlockAt(file, offset);
    } catch (const platform::CFileException& e) {
        preview.error = platform::DescribeFileErrorLine(e);
        return preview;
    }
    // Closed before the size is asked for by name; nothing more is read from it.
    file.Close();
    char line[256];
    // For the second target this gives ": byte 3840 (0xF00), 64 bytes".
    std::snprintf(line, sizeof line, ": byte %ld (0x%lX), %d bytes\n", offset,
                  static_cast<unsigned long>(offset), DDR_BLOCK_SIZE);
    preview.text = Shown(name) + line;
    preview.text += "  old:\n" + FormatPartialBlock(old, "    ");
    preview.text += "  new:\n" + FormatPartialBlock(block, "    ");
    // The error_code form does not throw. For a target without a size, such as a device, it sets
    // ec, and the growth test below is skipped.
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    // The first byte after the block: 16 + 64 = 80 for the first target, 3840 + 64 = 3904 for the
    // second.
    const auto end = static_cast<std::uintmax_t>(offset + DDR_BLOCK_SIZE);
    // A file of 50 bytes would grow to 80 as first target. "unchanged" is considered only when
    // there is no growth to report.
    if (!ec && size < end) {
        std::snprintf(line, sizeof line, "  the file would grow from %ju to %ju bytes\n", size,
                      end);
        preview.text += line;
    } else if (old == block) {
        preview.text += "  unchanged\n";
    }
    // Set last, so the early returns above never reach it.
    preview.ok = true;
    return preview;
}

// Writes one set-up to the named targets, or only previews it. The real write goes through
// RunBatchWrite, the same routine as the batch line; this function adds the growth notes and the
// optional verification around it.
int WriteSetUp(const DdrConfig& config, int index, const std::string& first,
               const std::string& second, bool dryRun, bool verify) {
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];
    const std::vector<Target> targets = NamedTargets(first, second);
    // Taken before the write, so VerifyTargets compares the files with the record as it stood when
    // the command began writing.
    const std::string block = BlockOf(index);
    if (dryRun) {
        if (targets.empty()) {
            platform::ShowMessage(nullptr, "File is  not found.\n");
            return EXIT_FAILED;
        }
        Out("%s would be written; nothing is written now.\n", DescribeSetUp(config, index).c_str());
        bool ok = true;
        for (const Target& target : targets) {
            // DryRunTarget stands left of && on purpose: the other way round, the first failure
            // would keep the remaining targets from being previewed.
            ok = DryRunTarget(target, block) && ok;
        }
        return ok ? EXIT_OK : EXIT_FAILED;
    }
    // The batch writer gets the configuration path and the section name, not the block computed
    // above.
    CBrantelState state;
    state.m_strConfigFile = config.Path();
    state.m_strTargetFile1 = first;
    state.m_strTargetFile2 = second;
    state.m_strBatchSection = section;
    // Runs parallel to `targets`: entry n is the size of targets[n] before the write, or the
    // largest uintmax_t when it could not be found out.
    std::vector<std::uintmax_t> sizesBefore;
    for (const Target& target : targets) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(target.name, ec);
        sizesBefore.push_back(ec ? std::uintmax_t(-1) : size);
    }
    const std::optional<int> written = RunBatchWrite(state, nullptr);
    // Comes before the check of the result, so a file that grew is mentioned even when the write
    // as a whole failed. The note needs both sizes: with the earlier one unknown there is nothing
    // to compare.
    for (std::size_t n = 0; n < targets.size(); ++n) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(targets[n].name, ec);
        if (!ec && sizesBefore[n] != std::uintmax_t(-1) && size > sizesBefore[n]) {
            Note(targets[n].name + " grew from " + std::to_string(sizesBefore[n]) + " to " +
                 std::to_string(size) + " bytes");
        }
    }
    // An empty optional compares unequal to any value, so "no result" is treated as a failure too.
    if (written != BATCH_EXIT_WRITTEN) {
        return EXIT_FAILED;
    }
    // Reached only after a successful write; a mismatch still turns the exit code into a failure.
    if (verify && !VerifyTargets(targets, block, section)) {
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Goes from arguments to configuration to record, and calls WriteSetUp only when all three are in
// order. Each step returns its own exit code, so the later ones can rely on what the earlier ones
// filled in.
int RunWrite(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {kConfigOption,        kEncodingOption,
                                            {"--first", true},    {"--second", true},
                                            {"--dry-run", false}, {"--verify", false}};
    ParseResult parsed = ParseOptions("write", args, kSpecs, 1, "SET-UP");
    // Not only for errors: --help also comes back without options, with exit code 0.
    if (!parsed.options) {
        return parsed.exitCode;
    }
    // Refers into `parsed`, which therefore has to live until the end of the function.
    const ParsedOptions& options = *parsed.options;
    if (options.Has("--dry-run") && options.Has("--verify")) {
        return UsageError("write", "--dry-run writes nothing, so there is nothing to --verify");
    }
    DdrConfig config;
    if (const int rc = config.Load("write", options, true); rc != EXIT_OK) {
        return rc;
    }
    int index = -1;
    if (const int rc = FindOneSetUp(config, options.positionals[0], index); rc != EXIT_OK) {
        return rc;
    }
    // The batch line writes the zero block of a missing section, as it always has; a
    // named write of a set-up the file does not have is a mistake.
    if (!config.HasSection(index)) {
        Err("brantel: %s has no section %s; nothing is written (the batch line would "
            "write 64 zero bytes)\n",
            Shown(config.Path()).c_str(), g_pszDdrSections[static_cast<std::size_t>(index)]);
        return EXIT_FAILED;
    }
    // Value gives an empty string for an option that was not given, and NamedTargets leaves empty
    // names out.
    return WriteSetUp(config, index, options.Value("--first"), options.Value("--second"),
                      options.Has("--dry-run"), options.Has("--verify"));
}

namespace {

// The record of the file whose block differs from `values` in the fewest registers (the
// first in table order among equals), and which registers those are; -1 when the file
// has no DDR section.
int ClosestSetUp(const DdrConfig& config, const std::uint32_t (&values)[DDR_REG_COUNT],
                 std::vector<int>& differing) {
    // Stays -1 until a record with a section turns up, and is returned as such when none does.
    int best = -1;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        if (!config.HasSection(i)) {
            continue;
        }
        std::vector<int> keys;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            if (g_DdrInfo[i].dwReg[k] != values[k]) {
                keys.push_back(k);
            }
        }
        // Ties keep the earlier record, as only a smaller count replaces it. The test for best < 0
        // comes first because `differing` has no meaningful size until one record was taken.
        if (best < 0 || keys.size() < differing.size()) {
            best = i;
            differing = std::move(keys);
        }
    }
    return best;
}

// Always eight digits, so values line up for comparison: 26 becomes 0x0000001A. That is ten
// characters and the NUL, which the buffer holds with room to spare.
std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Decodes the block first and names it second. The decoded registers are printed whether or not a
// set-up matches; the exit code then tells the cases apart.
int RunRead(std::span<char* const> args) {
    static constexpr OptionSpec kSpecs[] = {
        kConfigOption, kEncodingOption, {"--second", false}, {"--json", false}};
    ParseResult parsed = ParseOptions("read", args, kSpecs, 1, "FILE");
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const ParsedOptions& options = *parsed.options;
    const std::string& name = options.positionals[0];
    // One stream cannot supply two inputs. Only an explicit "--config -" clashes, as a missing
    // option gives an empty value.
    if (name == "-" && options.Value("--config") == "-") {
        return UsageError("read", "FILE and --config cannot both be standard input");
    }
    // Without a DDR configuration file the block is still decoded; it just cannot be named.
    DdrConfig config;
    if (const int rc = config.Load("read", options, true, true); rc != EXIT_OK) {
        return rc;
    }
    // Without --second the block of the first target is read, whichever of the two files FILE is.
    const long offset = options.Has("--second") ? TARGET2_BLOCK_OFFSET : TARGET1_BLOCK_OFFSET;
    const std::string shownName = name == "-" ? std::string("standard input") : name;
    std::string bytes, why;
    if (!platform::ReadInputBytes(name, static_cast<std::uint64_t>(offset), DDR_BLOCK_SIZE, bytes,
                                  why)) {
        Err("brantel: %s: cannot read: %s\n", shownName.c_str(), why.c_str());
        return EXIT_FAILED;
    }
    // A short read is not reported as a read failure above, so the length is checked here. The
    // memcpy below copies a full block and depends on it. For a first target the message names
    // byte 80.
    if (bytes.size() != DDR_BLOCK_SIZE) {
        Err("brantel: %s: the file ends before byte %ld, the end of its block\n", shownName.c_str(),
            offset + DDR_BLOCK_SIZE);
        return EXIT_FAILED;
    }
    unsigned char block[DDR_BLOCK_SIZE];
    std::memcpy(block, bytes.data(), sizeof block);
    std::uint32_t values[DDR_REG_COUNT];
    DecodeRegisterBlock(block, values);

    std::vector<int> matches;
    std::vector<int> differing;
    int closest = -1;
    // Compares encoded bytes, not registers, and skips records the file has no section for. The
    // loop does not stop at a match, since several set-ups can have the same block.
    if (config.Loaded()) {
        for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
            if (config.HasSection(i) && BlockOf(i) == bytes) {
                matches.push_back(i);
            }
        }
        // Leaves `closest` at -1 whenever something matched, which is what makes the JSON member
        // null in that case.
        if (matches.empty()) {
            closest = ClosestSetUp(config, values, differing);
        }
    }

    if (options.Has("--json")) {
        std::string json = "{\"file\": \"" + JsonEscape(name) +
                           "\", \"offset\": " + std::to_string(offset) + ", \"registers\": {";
        // The separator is chosen by position: the first key gets only its opening quote, each
        // later one a comma and a blank before it.
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            json += std::string(k == 0 ? "\"" : ", \"") +
                    g_pszDdrRegKeys[static_cast<std::size_t>(k)] +
                    "\": " + std::to_string(values[k]);
        }
        json += "}, \"block\": \"" + HexBytes(block, sizeof block, "") + "\", \"config\": ";
        json +=
            config.Loaded() ? "\"" + JsonEscape(Shown(config.Path())) + "\"" : std::string("null");
        json += ", \"matches\": [";
        for (std::size_t n = 0; n < matches.size(); ++n) {
            json += std::string(n == 0 ? "" : ", ") + "{\"section\": \"" +
                    g_pszDdrSections[static_cast<std::size_t>(matches[n])] + "\", \"name\": \"" +
                    JsonEscape(config.DisplayName(matches[n])) + "\"}";
        }
        json += "], \"closest\": ";
        // `differing` lists register keys, not values; the values read are already in "registers".
        if (closest >= 0) {
            json += "{\"section\": \"" +
                    std::string(g_pszDdrSections[static_cast<std::size_t>(closest)]) +
                    "\", \"name\": \"" + JsonEscape(config.DisplayName(closest)) +
                    "\", \"differing\": [";
            for (std::size_t n = 0; n < differing.size(); ++n) {
                json += std::string(n == 0 ? "\"" : ", \"") +
                        g_pszDdrRegKeys[static_cast<std::size_t>(differing[n])] + "\"";
            }
            json += "]}";
        } else {
            json += "null";
        }
        // Printed through %s so that percent signs in paths and names are not taken for
        // conversions.
        Out("%s}\n", json.c_str());
    } else {
        // The name comes from the command line, so control bytes in it are escaped before they
        // reach the terminal.
        Out("%s: block at byte %ld\n", EscapeControlBytes(shownName).c_str(), offset);
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            Out("%s = 0x%08X\n", g_pszDdrRegKeys[static_cast<std::size_t>(k)],
                static_cast<unsigned>(values[k]));
        }
        for (const int i : matches) {
            Out("matches %s\n", DescribeSetUp(config, i).c_str());
        }
    }

    // From here on only the exit code and the messages are left. Without a configuration there was
    // nothing to compare with, so decoding alone is a success.
    if (!config.Loaded()) {
        Note(
            "no DDR configuration file given or remembered, so the set-up is not named "
            "(give --config FILE)");
        return EXIT_OK;
    }
    if (!matches.empty()) {
        return EXIT_OK;
    }
    // Goes to standard error in both output forms, so a script reading the JSON also gets exit
    // code 1 for an unknown block.
    std::string problem = Shown(config.Path()) + " has no set-up with this block";
    if (closest >= 0) {
        problem += "; the closest is " + DescribeSetUp(config, closest) + ", which differs in " +
                   std::to_string(differing.size()) + " register" +
                   (differing.size() == 1 ? "" : "s") + ":";
        // The register lists follow table order, as ClosestSetUp collected them. Each entry shows
        // the value from the file first and the set-up's value in parentheses.
        for (std::size_t n = 0; n < differing.size(); ++n) {
            const int k = differing[n];
            problem += std::string(n == 0 ? " " : ", ") +
                       g_pszDdrRegKeys[static_cast<std::size_t>(k)] + " " + Hex32(values[k]) +
                       " (set-up " + Hex32(g_DdrInfo[closest].dwReg[k]) + ")";
        }
    }
    Err("brantel: %s\n", problem.c_str());
    return EXIT_FAILED;
}
