// Ending the process at once.
#pragma once

namespace platform {

// Ends the process with `exitCode` at once: nothing registered with atexit runs and no
// static object is destroyed (TerminateProcess on Windows; on POSIX the standard
// streams are flushed, then _exit).
[[noreturn]] void EndProcess(int exitCode);

// From now on a write past the size limit of a file (RLIMIT_FSIZE, `ulimit -f`) fails
// with EFBIG, which the writer reports and undoes, instead of ending the process by
// SIGXFSZ. Nothing to do on Windows.
void ReportWritesPastTheFileSizeLimit();

}  // namespace platform
