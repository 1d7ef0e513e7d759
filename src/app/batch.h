// The command line fields and the batch run.
//
// The command line text is cut at commas; a field is text followed by a comma, so the
// text after the last comma is never a field. Field 0 is the first target file, field 1
// the second, field 2 the section of a batch run: "a.bin,b.bin,DDR_CONFIG_0003,".
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/brantelstate.h"
#include "ddr/ddrinfo.h"
#include "ddr/ddrload.h"
#include "ddr/ddrwrite.h"
#include "platform/targetfile.h"
#include "platform/window.h"

// Exit codes of a batch run.
constexpr int BATCH_EXIT_WRITTEN = 0;  // every named target received its block
constexpr int BATCH_EXIT_FAILED = 1;   // a target was not written (already reported)

// Assigns the first three fields to m_strTargetFile1, m_strTargetFile2 and
// m_strBatchSection; a member whose field is missing keeps its value. Fields keep every
// blank and quote; commas are found as whole characters of the active code page.
void SplitCommandLine(CBrantelState& state, std::string_view text);

// Shows what a write did as the dialog and its batch run tell it, in messages owned by
// `owner`, in target order: "File is  not found.\n" when no target is named; "Could not
// open file.\n" for each target that could not be opened or was refused, with the file
// and the cause after it ("\nspl.bin: Access denied.\n"; its one-line form: "Could not
// open file. (spl.bin: Access denied.)"); for a write that failed, its file error with a
// stop icon (DescribeFileError; one line: DescribeFileErrorLine). Nothing for a target
// that was written. The last message of a write that missed a target ends with a line
// per named target saying whether it now holds the block: "\nu-boot.bin (byte 16):
// written\nspl.bin (byte 3840): not written".
void ShowWriteReport(platform::WindowHandle owner, const WriteReport& report);

// When m_strBatchSection names one of the 256 sections (exactly, case-sensitively),
// writes that record of `table` into the two target files, shows the report
// (ShowWriteReport) and returns the exit code: BATCH_EXIT_WRITTEN when every named target
// received its block, else BATCH_EXIT_FAILED. nullopt when no section matches. `kinds`:
// which targets may be written (WriteDdrConfig).
std::optional<int> RunBatchWrite(const CBrantelState& state, const DdrTable& table,
                                 platform::WindowHandle owner,
                                 platform::TargetKinds kinds = platform::TargetKinds::any);

// RunBatchWrite, then, when a section matched, ends the process at once with its exit
// code. Returns only when no section matched.
void RunBatchMode(const CBrantelState& state, const DdrTable& table,
                  platform::WindowHandle owner);

// Why a start-up did not end in a batch run.
enum class StartupOutcome {
    noCommandLine,   // the command line text is empty
    pathNotUsable,   // the remembered path does not contain "ini"
    noBatchSection,  // field 2 is missing or names no section
    batchRefused,    // field 2 names a section the file does not hold, or the file cannot
                     // be read: reported, nothing written
};

// The start-up, in this order: InitModuleDir, LoadToolSettings, `load` when the
// remembered path is usable, then with a non-empty command line text SplitCommandLine
// and, with a usable path, RunBatchMode from `table`. Ends the process in a batch run;
// otherwise returns why not, with `state` filled as far as start-up got. `load` fills
// `table` from state.m_strConfigFile and says what the file held (LoadDdrFile; the
// dialog also shows the table). A batch line whose section the file does not hold, or
// whose file cannot be read, writes nothing: its 64 bytes would be zeros no board starts
// with. The message (stop icon) names the file and the section or the cause, and the
// start-up returns batchRefused.
StartupOutcome RunStartup(CBrantelState& state, std::string_view commandLine,
                          platform::WindowHandle owner, const DdrTable& table,
                          const std::function<DdrLoadResult()>& load);
