/*
 * Writes the block of one set-up into up to two target files and turns the outcome into messages
 * and an exit code. WriteSetUp drives the rest: a dry run previews each named target and stops
 * there, while a real run notes the file sizes, writes, reports failures and growth, and reads the
 * blocks back if asked. Verification is reached only when the write report says that all was
 * written. RequireSection is not called from here, so a caller has to run it before WriteSetUp.
 */
#include "frontend/write.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ddr/config.h"
#include "ddr/ddrwrite.h"
#include "ddr/target_preview.h"
#include "frontend/common.h"
#include "frontend/output.h"
#include "frontend/print.h"
#include "frontend/usage.h"
#include "platform/message.h"
#include "platform/targetfile.h"
#include "text/utf8.h"

namespace {

// The named targets of a write, in the order WriteDdrConfig writes them.
std::vector<DdrTarget> NamedTargets(const std::string& first, const std::string& second) {
    std::vector<DdrTarget> targets;
    for (DdrTarget& target : DdrTargets(first, second)) {
        if (!target.name.empty()) {
            targets.push_back(std::move(target));
        }
    }
    return targets;
}

void PrintAllowDeviceHint(const std::string& name) {
    Err("brantel: %s is not a regular file; give --allow-device to write to it all the same\n",
        Shown(name));
}

// Prints what writing `block` into `target` would change; false when the write would
// fail because the file cannot be opened or read.
bool DryRunTarget(const DdrTarget& target, const std::string& block, platform::TargetKinds kinds) {
    // The preview text is printed even when the preview failed, so the error line follows whatever
    // could be shown.
    const TargetPreview preview = PreviewTargetWrite(target.name, target.offset, block, kinds);
    OutText(preview.text);
    if (!preview.ok) {
        Err("brantel: %s\n", Shown(preview.error));
        // With any other kinds the device was already allowed, and the hint would not help.
        if (kinds == platform::TargetKinds::regularFiles) {
            HintAtAllowDevice(target.name);
        }
    }
    return preview.ok;
}

// Reads the blocks back after a write; false after a message when one cannot be read
// back or differs.
bool VerifyTargets(const std::vector<DdrTarget>& targets, const std::string& block,
                   const char* section) {
    bool ok = true;
    // A failed target does not end the loop: the others are still read back and reported, and ok
    // stays false once it is cleared.
    for (const DdrTarget& target : targets) {
        std::string back, problem;
        ReadBackTargetBlock(target.name, target.offset, back, problem);
        // A short read gets its own message, as the count tells more than a mere difference: 40
        // bytes back from a block of 64 gives "only 40 of the 64 bytes".
        if (problem.empty() && back.size() < block.size()) {
            problem = "only " + std::to_string(back.size()) + " of the " +
                      std::to_string(block.size()) + " bytes at byte " +
                      std::to_string(target.offset) + " could be read back";
        } else if (problem.empty() && back != block) {
            problem = "the " + std::to_string(back.size()) + " bytes read back at byte " +
                      std::to_string(target.offset) + " differ from the block of " + section;
        }
        if (problem.empty()) {
            // Quiet drops only the line of success; a failed verify is printed regardless.
            if (!IsQuiet()) {
                Out("%s: the block at byte %ld is %s\n", Shown(target.name), target.offset,
                    Utf8Text::Ascii(section));
            }
        } else {
            Err("brantel: %s: verify failed: %s\n", Shown(target.name),
                Shown(problem));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int RequireSection(const DdrConfig& config, int index) {
    // A section the file does not have (a digit swapped, a file of fewer set-ups) would
    // write 64 zero bytes: a block no board starts with.
    if (config.HasSection(index)) {
        return EXIT_OK;
    }
    Err("brantel: %s has no section %s; nothing is written\n", Shown(config.Path()),
        SectionName(index));
    return EXIT_FAILED;
}

platform::TargetKinds TargetKindsOf(bool allowDevice) {
    return allowDevice ? platform::TargetKinds::any : platform::TargetKinds::regularFiles;
}

void HintAtAllowDevice(const std::string& name) {
    std::error_code ec;
    // The overload with an error code reports failure through ec instead of throwing; without a
    // known status no hint is given.
    const std::filesystem::file_status status = std::filesystem::status(name, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        PrintAllowDeviceHint(name);
    }
}

std::vector<WriteMessage> WriteMessages(const WriteReport& report, FileErrorForm form) {
    if (report.NoneNamed()) {
        return {{platform::WithoutTrailingLineBreak(kNoTargetText)}};
    }
    std::vector<WriteMessage> messages;
    for (const TargetWrite& target : report.targets) {
        // Both states mean the file was never written, so they share one wording; targets that
        // were written or not named add no message.
        if (target.state == TargetWrite::State::couldNotOpen ||
            target.state == TargetWrite::State::refused) {
            messages.push_back({CouldNotOpenLine(target.name, target.cause)});
        } else if (target.state == TargetWrite::State::writeFailed) {
            // The failure is dereferenced without a test, so a target in state writeFailed must
            // carry one.
            messages.push_back({form == FileErrorForm::oneLine
                                    ? platform::DescribeFileErrorLine(*target.failure)
                                    : platform::DescribeFileError(*target.failure),
                                true});
        }
    }
    return messages;
}

Utf8Text TargetSummary(const TargetWrite& target) {
    return Shown(target.name) + " (byte " + Utf8Text::Number(target.offset) +
           "): " + Utf8Text::Ascii(TargetOutcome(target));
}

int WriteSetUp(const DdrConfig& config, int index, const std::string& first,
               const std::string& second, bool dryRun, bool verify, platform::TargetKinds kinds) {
    // The index is used as a subscript without a check, so it must be valid for the section table.
    const char* section = g_pszDdrSections[static_cast<std::size_t>(index)];
    const std::vector<DdrTarget> targets = NamedTargets(first, second);
    const std::string block = BlockOf(config.Table(), index);
    if (dryRun) {
        if (targets.empty()) {
            Err("brantel: %s\n", Shown(platform::WithoutTrailingLineBreak(kNoTargetText)));
            return EXIT_FAILED;
        }
        Out("%s would be written; nothing is written now.\n", DescribeSetUp(config, index));
        bool ok = true;
        for (const DdrTarget& target : targets) {
            // DryRunTarget stands left of && on purpose: the other way round, a first failure
            // would skip the preview of the second target.
            ok = DryRunTarget(target, block, kinds) && ok;
        }
        return ok ? EXIT_OK : EXIT_FAILED;
    }
    std::vector<std::string> names;
    for (const DdrTarget& target : targets) {
        names.push_back(target.name);
    }
    // The sizes have to be taken before the write, or there is nothing to compare the grown files
    // with.
    const std::vector<std::uintmax_t> sizesBefore = FileSizes(names);
    const WriteReport report =
        WriteDdrConfig(config.Table(), index, DdrTargets(first, second), kinds);
    for (const WriteMessage& message : WriteMessages(report, FileErrorForm::oneLine)) {
        Err("brantel: %s\n", Shown(message.text));
    }
    // Growth is noted before the result is judged, so a file that grew in a partly failed write is
    // mentioned too.
    for (const Utf8Text& grew : GrowthNotes(names, sizesBefore)) {
        Note(grew);
    }
    if (!report.AllWritten()) {
        for (const TargetWrite& target : report.targets) {
            if (target.state == TargetWrite::State::refused) {
                PrintAllowDeviceHint(target.name);
            }
        }
        // What is now in which file: a script or a person reads it here.
        for (const TargetWrite& target : report.targets) {
            if (target.state != TargetWrite::State::notNamed) {
                Err("brantel: %s\n", TargetSummary(target));
            }
        }
        return EXIT_FAILED;
    }
    // The read-back runs only when asked for; its failure gives EXIT_FAILED although the write
    // itself reported success.
    if (verify && !VerifyTargets(targets, block, section)) {
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

std::vector<std::uintmax_t> FileSizes(const std::vector<std::string>& names) {
    std::vector<std::uintmax_t> sizes;
    for (const std::string& name : names) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(name, ec);
        // The largest value stands for an unknown size, such as that of a missing file, and keeps
        // the entries in step with the names.
        sizes.push_back(ec ? std::uintmax_t(-1) : size);
    }
    return sizes;
}

std::vector<Utf8Text> GrowthNotes(const std::vector<std::string>& names,
                                  const std::vector<std::uintmax_t>& before) {
    std::vector<Utf8Text> notes;
    // The second measurement happens here, so the call must come after the write.
    const std::vector<std::uintmax_t> after = FileSizes(names);
    for (std::size_t n = 0; n < names.size() && n < before.size(); ++n) {
        // An unknown size on either side gives no note, so a newly made file is not said to have
        // grown. A file of 100 bytes that now has 164 is noted as "grew from 100 to 164 bytes"; an
        // equal or smaller size is passed over.
        if (before[n] != std::uintmax_t(-1) && after[n] != std::uintmax_t(-1) &&
            after[n] > before[n]) {
            notes.push_back(Shown(names[n]) + " grew from " + Utf8Text::Number(before[n]) +
                            " to " + Utf8Text::Number(after[n]) + " bytes");
        }
    }
    return notes;
}
