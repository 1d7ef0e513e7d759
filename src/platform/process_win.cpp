#include <windows.h>

#include <cstdio>

#include "platform/process.h"

namespace platform {

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // TerminateProcess on the own process does not return; should it ever, end anyway.
    ExitProcess(static_cast<UINT>(exitCode));
}

void ReportWritesPastTheFileSizeLimit() {}

}  // namespace platform
