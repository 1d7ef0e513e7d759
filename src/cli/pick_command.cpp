// pick: chooses the set-up in a terminal (src/pick), where the build has one.
#include "cli/pick_command.h"

#include "cli/command.h"
#include "cli/commands.h"

PickOptions PickOptionsOf(const ParsedOptions& options) {
    PickOptions pick;
    pick.config = options.config;
    pick.encoding = options.encoding;
    pick.first = options.first.value_or("");
    pick.second = options.second.value_or("");
    pick.yes = options.yes;
    pick.allowDevice = options.allowDevice;
    return pick;
}

int RunPickForCommandLine(const CBrantelState& state, const ParsedOptions& options) {
    return RunPickForCommandLine(state, PickOptionsOf(options));
}

namespace {

int RunPickCommand(const CommandRun& run) {
    return RunPick(PickOptionsOf(run.options));
}

constexpr OptionSpec kOptions[] = {
    kFirstOption,
    kSecondOption,
    kConfigFileOption,
    kEncodingOption,
    FlagOption("--yes", &ParsedOptions::yes, "write without asking first"),
    kAllowDeviceOption,
};

}  // namespace

extern const Command kPickCommand = {
    .name = "pick",
    .run = RunPickCommand,
    .options = kOptions,
    .help =
        "    Chooses the set-up in the terminal: the names under \"DDR \xE5\x99\xA8\xE4\xBB\xB6"
        "\xE5\x88\x97\xE8\xA1\xA8\" in\n"
        "    table order, the radio mark on the entry of DDR_CONFIG_0001 (none when it has no\n"
        "    name). Arrows, Page Up/Down, Home/End, j/k, Ctrl-N/Ctrl-P and g/G move; / filters\n"
        "    by name (Enter keeps, Esc clears); Space moves the mark; Enter writes every set-up\n"
        "    of the selected name, after showing the old and new bytes of each target (--yes\n"
        "    does not ask; --allow-device as for write); a click selects, two clicks on one\n"
        "    entry write; o opens another DDR configuration file and remembers it; ? shows the\n"
        "    keys; q, Esc or Ctrl-C leaves; Ctrl-Z stops it as a shell's job. A batch line\n"
        "    without a section field opens it too when run on a terminal. Exit codes: 0\n"
        "    written, 1 a target was not written, 2 usage (also without a terminal), 3 left\n"
        "    without writing, 128+N ended by signal N (129 also when the terminal went away).\n",
    .summary = "choose and write a set-up in the terminal",
};
