// pick where the build has no terminal library (the console tool on Windows): the
// command says so and points to the dialog, and a batch line without a section field
// stays a usage error.
#include <cstdio>

#include "frontend/print.h"
#include "frontend/usage.h"
#include "pick/pick.h"

extern const char* const kPickUnavailable =
    "pick is not available in this build; Brantel.exe is the interactive way here";

int RunPick(const PickOptions&) {
    Err("brantel: %s\n", Utf8Text::Ascii(kPickUnavailable));
    return EXIT_USAGE;
}

int RunPickForCommandLine(const CBrantelState&, const PickOptions& options) {
    return RunPick(options);
}

bool OnTerminal() {
    return false;
}
