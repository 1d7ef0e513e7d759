// What brantel prints: printf-style text to standard output and standard error through
// the console seam (platform/console.h), so the Windows console shows UTF-8 right.
// Every text is UTF-8; a path or an argument of this process goes through Shown first.
#pragma once

#include <string>
#include <string_view>

#include "text/escape.h"

#ifdef __MINGW_PRINTF_FORMAT
#define BRANTEL_PRINTF(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#else
#define BRANTEL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

// Formats and writes to standard output.
void Out(const char* format, ...) BRANTEL_PRINTF(1, 2);

// Formats and writes to standard error.
void Err(const char* format, ...) BRANTEL_PRINTF(1, 2);

// Writes `text` as it is to standard output.
void OutText(std::string_view text);

// Writes `text` as it is to standard error.
void ErrText(std::string_view text);

// Makes the messages of the shared code (platform::ShowMessage) lines "brantel: TEXT" on
// standard error, on every system: the command-line tool never shows a window.
void PrintMessagesOnStandardError();

// On Windows, the paragraph of the help about Brantel.com: where its settings are, and
// how it writes text, on a console now or redirected. Nothing elsewhere.
void PrintConsoleHelp();
