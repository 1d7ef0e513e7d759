// Text of names and paths made safe to print on one line of a terminal.
#pragma once

#include <string>
#include <string_view>

// `text` with every control byte (below 0x20, and 0x7F) written as \xNN, so a name read
// from a file cannot move the cursor or end a line of the output.
std::string EscapeControlBytes(std::string_view text);

