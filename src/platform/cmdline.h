// The command line text: what follows the program name.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace platform {

// The text after the program name of a Windows command line (GetCommandLineA). The
// program name ends at the first byte up to and including the blank (0x01-0x20) that
// is not inside double quotes; each '"' switches the inside-quotes state; a lead byte
// of `cp` takes its trail byte with it. The bytes up to and including the blank that
// follow the program name are skipped. Nothing else is changed: quotes stay, blanks at
// the end stay.
std::string_view SkipProgramName(std::string_view commandLine, CodePage cp);

// Remembers the arguments of main() on POSIX; the text is argv[1..] joined with single
// blanks. Not used on Windows.
void SetCommandLineArgs(int argc, const char* const* argv);

// The command line text of this process: on Windows SkipProgramName of
// GetCommandLineA in the active code page, on POSIX the joined arguments.
std::string CommandLineText();

}  // namespace platform
