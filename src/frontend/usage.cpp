/*
 * Words a usage error with its help hint and returns the exit code, so callers can return the call
 * itself.
 */
#include "frontend/usage.h"

#include "frontend/print.h"

int UsageError(std::string_view command, const Utf8Text& problem) {
    if (command.empty()) {
        Err("brantel: %s\nTry 'brantel --help'.\n", problem);
    } else {
        const Utf8Text word = Utf8Text::Ascii(command);
        Err("brantel: %s: %s\nTry 'brantel %s --help'.\n", word, problem, word);
    }
    return EXIT_USAGE;
}
