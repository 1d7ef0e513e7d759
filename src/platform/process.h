// Ending the process at once.
#pragma once

namespace platform {

// Ends the process with `exitCode` at once: nothing registered with atexit runs and no
// static object is destroyed (TerminateProcess on Windows; on POSIX the standard
// streams are flushed, then _exit).
[[noreturn]] void EndProcess(int exitCode);

}  // namespace platform
