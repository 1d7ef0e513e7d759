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
        "    table order, each beside its section's number, with the count shown (3/12); the\n"
        "    selection, and the radio mark with it, starts on the entry of DDR_CONFIG_0001\n"
        "    (on the first when it has no name). Arrows, Page Up/Down, Home/End, j/k,\n"
        "    Ctrl-N/Ctrl-P and g/G move; / filters by name (Backspace, Ctrl-U; Enter keeps,\n"
        "    Esc clears); a paste goes into the filter as text; Enter writes every set-up of\n"
        "    the selected name, after showing the old and new bytes of each target (--yes\n"
        "    does not ask; --allow-device as for write); a click selects, two clicks on one\n"
        "    entry write, the wheel scrolls; o opens another DDR configuration file and\n"
        "    remembers it; ? shows the keys; Esc clears a kept filter, then leaves, as do q\n"
        "    and Ctrl-C; Ctrl-Z stops it as a shell's job. ESCDELAY (ms, 500) is the wait for\n"
        "    the rest of a key after Esc. A batch line without a section field opens it too\n"
        "    when run on a terminal. Needs a UTF-8 locale (C draws UTF-8 with a note). Exit\n"
        "    codes: 0 written, 1 a target was not written, 2 usage (also without a terminal),\n"
        "    3 left without writing, 128+N ended by signal N (129 also when the terminal\n"
        "    went away; after a write, its own code).\n",
    .summary = "choose and write a set-up in the terminal",
};
