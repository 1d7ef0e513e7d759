// pick: chooses the set-up in a terminal (src/pick), where the build has one.
#include "cli/command.h"
#include "cli/commands.h"
#include "pick/pick.h"

namespace {

int RunPickCommand(const CommandRun& run) {
    return RunPick(run.options);
}

constexpr OptionSpec kOptions[] = {
    {"--first", true, "F"},
    {"--second", true, "F"},
    kConfigFileOption,
    kEncodingOption,
    {"--yes", false},
    {"--allow-device", false},
};

}  // namespace

extern const Command kPickCommand = {
    .name = "pick",
    .run = RunPickCommand,
    .options = kOptions,
    .help =
        "    Chooses the set-up in the terminal: the names under \"DDR \xE5\x99\xA8\xE4\xBB\xB6"
        "\xE5\x88\x97\xE8\xA1\xA8\" in\n"
        "    table order, the radio mark on the first. Arrows, Page Up/Down, Home/End move; /\n"
        "    filters by name (Enter keeps, Esc clears); Space moves the mark; Enter writes every\n"
        "    set-up of the selected name, after showing the old and new bytes of each target\n"
        "    (--yes does not ask; --allow-device as for write); o opens another DDR\n"
        "    configuration file and remembers it; ? shows the keys; q or Esc leaves. A batch\n"
        "    line without a section field opens it too when run on a terminal. Exit codes: 0\n"
        "    written, 1 a target was not written, 2 usage (also without a terminal), 3 left\n"
        "    without writing.\n",
};
