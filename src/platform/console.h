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

// True when a write to `stream` has failed (a full disk, a closed pipe). POSIX: the
// error state of the C library's stream; Windows: any failed write of Write.
bool WriteFailed(Stream stream);

// True when `stream` is a console (a terminal on POSIX).
bool IsConsole(Stream stream);

}  // namespace platform
