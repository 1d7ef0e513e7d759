// Text for the user on standard output and standard error, in UTF-8.
#pragma once

#include <string_view>

namespace platform {

enum class Stream { out, err };

// Writes UTF-8 `text` to `stream`. Windows: a stream that is a console gets the text as
// wide characters (WriteConsoleW), so the console shows it right in any code page; a
// redirected one gets the UTF-8 bytes unchanged. POSIX: the bytes, through the C
// library's buffered streams (standard error is flushed after each write).
void Write(Stream stream, std::string_view text);

// The system's error code of the first write to `stream` that failed (a full disk, a
// closed pipe), kept because later calls overwrite errno; 0 while every write went
// through. POSIX: also a failure the C library's stream noted without a code (-1).
long WriteError(Stream stream);

// True when `stream` is a console (a terminal on POSIX).
bool IsConsole(Stream stream);

}  // namespace platform
