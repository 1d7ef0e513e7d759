// brantel: the command-line tool. A command line of comma-terminated fields is the batch
// run ("brantel u-boot.bin,spl.bin,DDR_CONFIG_0003,"); a first argument that is a
// command word or starts with '-' selects one of the commands.
#include "cli/commands.h"
#include "frontend/print.h"
#include "platform/cmdline.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    PrintMessagesOnStandardError();
    platform::ReportWritesPastTheFileSizeLimit();
    platform::SetCommandLineArgs(argc, argv);
    return RunBrantel(argc, argv);
}
