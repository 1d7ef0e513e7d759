// Text of names and paths made safe to print on one line of a terminal.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

// `text` made safe to print as part of one line of text output or of a message: every
// character that could move the cursor, end the line, change colours or reorder what
// follows is written as an escape, everything else (backslashes included) as it is.
// C0 controls (below 0x20) and DEL as \xNN; C1 controls (U+0080 to U+009F, e.g. CSI
// U+009B), the bidirectional controls and marks (U+200E, U+200F, U+061C, U+202A to
// U+202E, U+2066 to U+2069) and the characters that show nothing (U+200B to U+200D,
// U+2060 to U+2065, U+180E, U+FEFF, the tags U+E0000 to U+E007F) as \u{NN} (hex, as
// few digits as the code point needs, at least two); every byte that is
// not part of well-formed UTF-8 as \xNN. The one escaping of names, paths and quoted
// input in text output; JSON has its own (JsonEscape).
Utf8Text EscapeControlBytes(std::string_view text);

// A path, file name or argument of this process (in the narrow code page of the
// system) as UTF-8 for printing in text output and messages, its control characters
// escaped (EscapeControlBytes). JSON output takes FromNative and JsonEscape.
Utf8Text Shown(std::string_view native);
// Text that is UTF-8 already is not converted again.
Utf8Text Shown(const Utf8Text&) = delete;
