/*
 * Takes a start-up from settings and command line to a batch write of one section into up to two
 * target files. RunStartup fills the state first, because the later steps read the file names and
 * section from it. A known section whose load result gives no reason against writing goes through
 * RunBatchMode to RunBatchWrite, which writes, shows the report and yields the exit code that ends
 * the process. The other ways through come back to the caller as a StartupOutcome.
 */
#include "app/batch.h"

#include "app/settings.h"
#include "platform/codepage.h"
#include "platform/fileerror.h"
#include "platform/message.h"
#include "platform/process.h"

// A field counts only when a comma closes it: "a,b,S," sets all three, while "a,b,S" leaves the
// section as it was. An empty field, as in "a,,S,", clears its string.
void SplitCommandLine(CBrantelState& state, std::string_view text) {
    std::string* const fields[] = {&state.m_strTargetFile1, &state.m_strTargetFile2,
                                   &state.m_strBatchSection};
    const platform::CodePage cp = platform::CodePage::Active();
    std::size_t counter = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = cp.Find(text, ',', start);
        if (comma == std::string_view::npos) {
            return;
        }
        // Fields after the third are stepped over, not stored.
        if (counter < std::size(fields)) {
            fields[counter]->assign(text.substr(start, comma - start));
        }
        ++counter;
        start = comma + 1;
        if (start >= text.size()) {
            return;
        }
    }
}

void ShowWriteReport(platform::WindowHandle owner, const WriteReport& report) {
    if (report.NoneNamed()) {
        platform::ShowMessage(owner, kNoTargetText);
        return;
    }
    // The last message of a write that missed a target says what each named file now
    // holds: one may have been written, and OK again would write it again.
    std::string summary;
    // One past the end matches no index below, so without a failure no message carries the
    // summary.
    std::size_t last = report.targets.size();
    for (std::size_t i = 0; i < report.targets.size(); ++i) {
        const TargetWrite& target = report.targets[i];
        if (target.state == TargetWrite::State::notNamed) {
            continue;
        }
        summary += "\n" + target.name + " (byte " + std::to_string(target.offset) +
                   "): " + TargetOutcome(target);
        // A target not tried gets no message below, so choosing it here would lose the summary.
        if (target.state != TargetWrite::State::written &&
            target.state != TargetWrite::State::notTried) {
            last = i;
        }
    }
    for (std::size_t i = 0; i < report.targets.size(); ++i) {
        const TargetWrite& target = report.targets[i];
        const std::string after = i == last ? summary : std::string();
        switch (target.state) {
            case TargetWrite::State::couldNotOpen:
            case TargetWrite::State::refused:
                platform::ShowMessage(owner,
                                      kCouldNotOpenText + ("\n" + target.name + ": " + target.cause) + "\n" + after,
                                      platform::MessageIcon::none,
                                      CouldNotOpenLine(target.name, target.cause));
                break;
            case TargetWrite::State::writeFailed:
                // `failure` must be set in this state. The summary starts with its own line break,
                // so the one added here leaves a blank line between.
                platform::ShowMessage(owner,
                                      platform::WithoutTrailingLineBreak(
                                          platform::DescribeFileError(*target.failure)) +
                                          (after.empty() ? "" : "\n" + after),
                                      platform::MessageIcon::stop,
                                      platform::DescribeFileErrorLine(*target.failure));
                break;
            case TargetWrite::State::written:
            case TargetWrite::State::notNamed:
            case TargetWrite::State::notTried:
                break;
        }
    }
}

// Gives no value, with nothing written or shown, when the section is unknown; index 0 is a valid
// section.
std::optional<int> RunBatchWrite(const CBrantelState& state, const DdrTable& table,
                                 platform::WindowHandle owner, platform::TargetKinds kinds) {
    const int index = FindDdrSection(state.m_strBatchSection);
    if (index < 0) {
        return std::nullopt;
    }
    const WriteReport report = WriteDdrConfig(
        table, index, DdrTargets(state.m_strTargetFile1, state.m_strTargetFile2), kinds);
    // Shown before the return, since RunBatchMode ends the process with the result.
    ShowWriteReport(owner, report);
    return report.AllWritten() ? BATCH_EXIT_WRITTEN : BATCH_EXIT_FAILED;
}

void RunBatchMode(const CBrantelState& state, const DdrTable& table,
                  platform::WindowHandle owner) {
    if (const std::optional<int> exitCode = RunBatchWrite(state, table, owner)) {
        platform::EndProcess(*exitCode);
    }
}

StartupOutcome RunStartup(CBrantelState& state, std::string_view commandLine,
                          platform::WindowHandle owner, const DdrTable& table,
                          const std::function<DdrLoadResult()>& load) {
    InitModuleDir();
    LoadToolSettings(state);
    const bool usable = IsUsablePath(state.m_strConfigFile);
    DdrLoadResult loaded;
    // The load runs even without a command line, but not for an unusable path.
    if (usable) {
        loaded = load();
    }
    if (commandLine.empty()) {
        return StartupOutcome::noCommandLine;
    }
    // Split before the path check, so the state holds the fields even when pathNotUsable is
    // returned.
    SplitCommandLine(state, commandLine);
    if (!usable) {
        return StartupOutcome::pathNotUsable;
    }
    // Must come before RunBatchMode, which does not look at the load result. An unknown section
    // skips this and writes nothing there either.
    if (const int index = FindDdrSection(state.m_strBatchSection); index >= 0) {
        if (const std::string why = loaded.WhyNotWritten(index); !why.empty()) {
            platform::ShowMessage(owner, why, platform::MessageIcon::stop);
            return StartupOutcome::batchRefused;
        }
    }
    RunBatchMode(state, table, owner);
    return StartupOutcome::noBatchSection;
}
