/*
 * Ends the process through _exit, which skips stdio's own flushing, hence the explicit flush
 * before it.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/process.h"

namespace platform {

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

void ReportWritesPastTheFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
