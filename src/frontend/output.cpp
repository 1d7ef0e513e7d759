#include "frontend/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/print.h"
#include "frontend/usage.h"
#include "platform/console.h"
#include "platform/fileerror.h"

namespace {
bool g_bQuiet = false;
int g_nOutputFailureExitCode = EXIT_FAILED;
}  // namespace

void SetOutputFailureExitCode(int exitCode) {
    g_nOutputFailureExitCode = exitCode;
}

void SetQuiet(bool quiet) {
    g_bQuiet = quiet;
}

bool IsQuiet() {
    return g_bQuiet;
}

void Note(const Utf8Text& text) {
    if (!g_bQuiet) {
        Err("brantel: %s\n", text);
    }
}

int FinishOutput(int exitCode) {
    // The cause of a failure during the run is the one kept at its first failed write:
    // errno has been overwritten since, and a flush after it may report nothing new.
    long error = platform::WriteError(platform::Stream::out);
    const bool failedBefore = error != 0;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (error <= 0 && !flushed) {
        error = errno;
    }
    errno = 0;
    bool closed = std::fclose(stdout) == 0;
    // A run that printed nothing may have been started with standard output closed.
    if (!closed && errno == EBADF && !failedBefore && flushed) {
        closed = true;
    }
    if (error <= 0 && !closed) {
        error = errno;
    }
    if (failedBefore || !flushed || !closed) {
        Err("brantel: cannot write to standard output: %s\n",
            error > 0 ? Shown(platform::SystemErrorText(error)) : "write error");
        return g_nOutputFailureExitCode;
    }
    return exitCode;
}
