// How the real brantel binary reads its command line: options after the batch line,
// global options before a command, mistyped commands, -q, and standard output that
// cannot take what is printed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli_fixture.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunResult;

namespace {

const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";
const char kOther[] = "[DDR_CONFIG_0003]\r\nDDR_NAME=Other\r\nDDR_MODE=7\r\n";

const std::string kBlock3 =
    std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);
const std::string kBlockOther = std::string("\x07\0\0\0", 4) + std::string(60, '\0');

class OptionsCliTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        BrantelFolderTest::SetUp();
        dir.Write("ddr.ini", kDdr);
        dir.Write("other.ini", kOther);
        Remember(dir.File("ddr.ini"));
        dir.Write("t.bin", image);
    }
    std::string BlockOfTarget() { return ReadBytes(dir.File("t.bin")).substr(16, 64); }

    const std::string image = PatternBytes(4096, 5);
};

TEST_F(OptionsCliTest, OptionsAfterTheBatchLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string block;  // empty: t.bin unchanged
        const char* out;    // a part of standard output
        const char* err;    // a part of standard error
    } cases[] = {
        {"plain", {"t.bin,,DDR_CONFIG_0003,"}, 0, kBlock3, "", ""},
        {"dry run", {"t.bin,,DDR_CONFIG_0003,", "--dry-run"}, 0, "", "would be written", ""},
        {"help", {"t.bin,,DDR_CONFIG_0003,", "--help"}, 0, "", "usage: brantel", ""},
        {"other file", {"t.bin,,DDR_CONFIG_0003,", "--config", "other.ini"}, 0, kBlockOther, "", ""},
        {"other file, = form", {"t.bin,,DDR_CONFIG_0003,", "--config=other.ini"}, 0, kBlockOther,
         "", ""},
        {"other file before the line", {"--config", "other.ini", "t.bin,,DDR_CONFIG_0003,"}, 0,
         kBlockOther, "", ""},
        {"verify", {"t.bin,,DDR_CONFIG_0003,", "--verify"}, 0, kBlock3, "is DDR_CONFIG_0003", ""},
        {"quiet", {"t.bin,,DDR_CONFIG_0003,", "-q"}, 0, kBlock3, "", ""},
        {"quiet verify", {"t.bin,,DDR_CONFIG_0003,", "--verify", "-q"}, 0, kBlock3, "", ""},
        // Arguments up to the first option are joined into the line.
        {"line in two arguments", {"t.bin,,DDR_CONFIG_0003,", "tail", "--dry-run"}, 0, "",
         "would be written", ""},
        {"unknown option", {"t.bin,,DDR_CONFIG_0003,", "--force"}, 2, "", "",
         "unknown option '--force'"},
        {"short unknown option", {"t.bin,,DDR_CONFIG_0003,", "-n"}, 2, "", "",
         "unknown option '-n'"},
        {"argument after options", {"t.bin,,DDR_CONFIG_0003,", "--dry-run", "x"}, 2, "", "",
         "unexpected argument 'x'"},
        {"config without value", {"t.bin,,DDR_CONFIG_0003,", "--config"}, 2, "", "",
         "--config needs a value"},
        {"dry run and verify", {"t.bin,,DDR_CONFIG_0003,", "--dry-run", "--verify"}, 2, "", "",
         "nothing to --verify"},
        // Inside the line's own argument, text after the last comma stays ignored, but an
        // option there is refused: the run would write while ignoring it.
        {"text after the last comma", {"t.bin,,DDR_CONFIG_0003, board 2 - rev-b"}, 0, kBlock3,
         "", ""},
        {"option after the last comma", {"t.bin,,DDR_CONFIG_0003,--dry-run"}, 2, "", "",
         "'--dry-run' stands inside the batch line"},
        {"other file inside the line", {"t.bin,,DDR_CONFIG_0003, --config other.ini"}, 2, "", "",
         "'--config' stands inside the batch line"},
        {"option in a later word of the line", {"t.bin,,DDR_CONFIG_0003,", "note -q"}, 2, "",
         "", "'-q' stands inside the batch line"},
        {"section field without its comma", {"t.bin,,DDR_CONFIG_0003 --verify"}, 2, "", "",
         "'--verify' stands inside the batch line"},
        // --encoding is an option of the batch run too, before or after the line.
        {"encoding", {"t.bin,,DDR_CONFIG_0003,", "--encoding", "utf-8"}, 0, kBlock3, "", ""},
        {"bad encoding", {"t.bin,,DDR_CONFIG_0003,", "--encoding", "latin1"}, 2, "", "",
         "--encoding takes gbk, utf-8 or auto"},
        {"encoding before the line", {"--encoding=gbk", "t.bin,,DDR_CONFIG_0003,"}, 0, kBlock3,
         "", ""},
        // So are --dry-run and --verify.
        {"dry run before the line", {"--dry-run", "t.bin,,DDR_CONFIG_0003,"}, 0, "",
         "would be written", ""},
        {"verify before the line", {"--verify", "-q", "t.bin,,DDR_CONFIG_0003,"}, 0, kBlock3, "",
         ""},
        {"dry run before, verify after", {"--dry-run", "t.bin,,DDR_CONFIG_0003,", "--verify"}, 2,
         "", "", "nothing to --verify"},
    };
    for (const Case& c : cases) {
        dir.Write("t.bin", image);
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(BlockOfTarget(), c.block.empty() ? image.substr(16, 64) : c.block) << c.name;
        EXPECT_TRUE(Contains(r.out, c.out)) << c.name << ": " << r.out;
        if (c.out[0] == '\0') {
            EXPECT_EQ(r.out, "") << c.name;
        }
        EXPECT_TRUE(Contains(r.err, c.err)) << c.name << ": " << r.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
}

TEST_F(OptionsCliTest, MistypedCommands) {
    struct Case {
        std::vector<std::string> args;
        const char* typed;  // the mistyped word
        const char* meant;  // nullptr: too far from every command
    } cases[] = {
        {{"lst"}, "lst", "list"},
        {{"lists"}, "lists", "list"},
        {{"shwo"}, "shwo", "show"},
        {{"chekc"}, "chekc", "check"},
        {{"wirte"}, "wirte", "write"},
        {{"raed"}, "raed", "read"},
        {{"uSe"}, "uSe", "use"},
        {{"xyzzy"}, "xyzzy", nullptr},
        {{"t.bin"}, "t.bin", nullptr},
        {{"ls"}, "ls", nullptr},
        // Whatever follows a mistyped command word, it stays one: operands, options,
        // --help, global options before it, a later argument with a comma.
        {{"shwo", "Three"}, "shwo", "show"},
        {{"lst", "--json"}, "lst", "list"},
        {{"lst", "--help"}, "lst", "list"},
        {{"chekc", "--config", "other.ini"}, "chekc", "check"},
        {{"--config", "other.ini", "shwo", "Three"}, "shwo", "show"},
        {{"-q", "wirte", "Three", "--first", "t.bin"}, "wirte", "write"},
        {{"wirte", "t.bin,,DDR_CONFIG_0003,"}, "wirte", "write"},
        {{"xyzzy", "Three", "--dry-run"}, "xyzzy", nullptr},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.typed;
        EXPECT_EQ(r.out, "") << c.typed;
        if (c.meant) {
            EXPECT_EQ(r.err, std::string("brantel: unknown command '") + c.typed +
                                 "'; did you mean '" + c.meant + "'?\nTry 'brantel --help'.\n");
        } else {
            EXPECT_TRUE(Contains(r.err, std::string("brantel: unknown command '") + c.typed +
                                            "' (the commands are use list"))
                << r.err;
        }
        EXPECT_EQ(BlockOfTarget(), image.substr(16, 64)) << c.typed;
    }
    // A first argument with a comma is always a batch line, even when it starts like a
    // command, also when the line goes on in further arguments; so is a line whose first
    // target name has a blank and no command in its first word.
    const struct {
        std::vector<std::string> args;
        const char* target;
    } lines[] = {
        {{"lst,,DDR_CONFIG_0003,"}, "lst"},
        {{"lst,,DDR_CONFIG_0003,", "tail"}, "lst"},
        {{"lst,,DDR_CONFIG_0003,", "-q"}, "lst"},
        {{"my", "lst,,DDR_CONFIG_0003,"}, "my lst"},
    };
    for (const auto& line : lines) {
        dir.Write(line.target, image);
        const RunResult r = Brantel(line.args);
        EXPECT_EQ(r.exitCode, 0) << line.args[0] << ": " << r.err;
        EXPECT_EQ(ReadBytes(dir.File(line.target)).substr(16, 64), kBlock3) << line.args[0];
    }
}

TEST_F(OptionsCliTest, GlobalOptionsBeforeTheCommand) {
    RunResult r = Brantel({"--config", "other.ini", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DDR_CONFIG_0003  Other\n");
    r = Brantel({"--config=other.ini", "-q", "show", "DDR_CONFIG_0003", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"name\": \"Other\"")) << r.out;
    // --dry-run before the word goes to a command that has it.
    r = Brantel({"--dry-run", "write", "Three", "--first", "t.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "would be written")) << r.out;
    EXPECT_EQ(BlockOfTarget(), image.substr(16, 64));

    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--config", "other.ini", "list", "--config", "ddr.ini"}, "--config is given twice"},
        {{"--config"}, "--config needs a value"},
        {{"--config", "other.ini"}, "a command or a batch line must follow"},
        {{"--dry-run", "list"}, "list: unknown option '--dry-run'"},
        {{"--verify", "check"}, "check: unknown option '--verify'"},
        {{"--config", "other.ini", "use", "ddr.ini"}, "use: unknown option '--config'"},
    };
    for (const Case& c : cases) {
        r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.err << ": " << r.err;
    }
}

TEST_F(OptionsCliTest, QuietLeavesOnlyErrors) {
    // The note that a target grew goes with -q; the result stays.
    dir.Write("short.bin", "ab");
    RunResult r = Brantel({"short.bin,,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.err, "short.bin grew from 2 to 80 bytes")) << r.err;
    dir.Write("short.bin", "ab");
    r = Brantel({"short.bin,,DDR_CONFIG_0003,", "-q"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir.File("short.bin")).substr(16), kBlock3);
    // Errors are never silenced.
    r = Brantel({"-q", "show", "DDR_CONFIG_0100"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "has no section DDR_CONFIG_0100")) << r.err;
    r = Brantel({"--quiet", "missing.bin,,DDR_CONFIG_0003,"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "Could not open file.")) << r.err;
}

TEST_F(OptionsCliTest, StandardOutputThatTakesNothing) {
    // A list longer than the stream's buffer fails in the middle of the run, not at the end.
    std::string big;
    for (int i = 1; i <= 256; ++i) {
        char section[128];
        std::snprintf(section, sizeof section,
                      "[DDR_CONFIG_%04d]\nDDR_NAME=A display name long enough to fill lines %d\n",
                      i, i);
        big += section;
    }
    dir.Write("big.ini", big);
    // Each run and its exit code: 1, but 2 for diff and check, whose 1 is a result (the
    // files differ, findings).
    const std::vector<std::pair<std::vector<std::string>, int>> runs = {
        {{"diff", "ddr.ini", "other.ini"}, 2},
        {{"diff", "ddr.ini", "ddr.ini", "--json"}, 2},
        {{"check", "--config", "big.ini"}, 2},
        {{"check", "--json"}, 2},
        {{"list"}, 1},
        {{"--config", "big.ini", "list"}, 1},
        {{"show", "Three", "--json"}, 1},
        {{"--help"}, 1},
        {{"--version"}, 1},
        {{"show", "--help"}, 1},
        {{"write", "Three", "--first", "t.bin", "--dry-run"}, 1},
        {{"t.bin,,DDR_CONFIG_0003,", "--dry-run"}, 1},
    };
    for (const auto& [args, exitCode] : runs) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                         dir.File("brantel")};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = testing_support::RunProgram(argv, dir.Path().string());
        EXPECT_EQ(r.exitCode, exitCode) << args[0] << " " << args.back();
        EXPECT_TRUE(Contains(r.err, "brantel: cannot write to standard output: No space left on "
                                    "device\n"))
            << r.err;
        EXPECT_EQ(BlockOfTarget(), image.substr(16, 64));
    }
    // Started with standard output closed: what prints fails, what prints nothing does not.
    const std::string exe = dir.File("brantel");
    RunResult r = testing_support::RunProgram({"/bin/sh", "-c", "exec \"$0\" list >&-", exe},
                                              dir.Path().string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "cannot write to standard output")) << r.err;
    r = testing_support::RunProgram(
        {"/bin/sh", "-c", "exec \"$0\" t.bin,,DDR_CONFIG_0003, >&-", exe}, dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(BlockOfTarget(), kBlock3);
}

// Runs the brantel of `folder` there with `args` and standard output a pipe whose reading end is
// closed, with SIGPIPE at its default or ignored; standard error goes to `errPath`. The wait
// status.
int RunIntoClosedPipe(const std::string& folder, const std::vector<std::string>& args,
                      bool ignoreSigpipe, const std::string& errPath) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    ::close(fds[0]);
    std::vector<std::string> argv = {folder + "/brantel"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv) {
        cargs.push_back(a.data());
    }
    cargs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        ::dup2(fds[1], 1);
        ::dup2(err, 2);
        ::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
        ::execv(cargs[0], cargs.data());
        _exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(OptionsCliTest, AClosedPipe) {
    // With the default SIGPIPE the signal ends brantel and it says nothing; with SIGPIPE
    // ignored the failed write is reported like any other (exit 1; 2 for diff, whose 1
    // means that the files differ). Nothing is written into the target either way.
    const std::vector<std::pair<std::vector<std::string>, int>> runs = {
        {{"list"}, 1},
        {{"--help"}, 1},
        {{"t.bin,,DDR_CONFIG_0003,", "--dry-run"}, 1},
        {{"diff", "ddr.ini", "other.ini"}, 2},
    };
    const std::string errPath = dir.File("err.txt");
    for (const auto& [args, exitCode] : runs) {
        int status = RunIntoClosedPipe(dir.Path().string(), args, false, errPath);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << args[0] << status;
        EXPECT_EQ(ReadBytes(errPath), "") << args[0];
        status = RunIntoClosedPipe(dir.Path().string(), args, true, errPath);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitCode) << args[0] << status;
        EXPECT_EQ(ReadBytes(errPath), "brantel: cannot write to standard output: Broken pipe\n")
            << args[0];
        EXPECT_EQ(BlockOfTarget(), image.substr(16, 64)) << args[0];
    }
}

TEST_F(OptionsCliTest, EveryCommandHasItsOwnHelp) {
    // The commands as the whole usage lists them: "       brantel WORD ...".
    const RunResult all = Brantel({"--help"});
    ASSERT_EQ(all.exitCode, 0);
    std::vector<std::string> synopses;
    std::size_t at = 0;
    while ((at = all.out.find("\n       brantel ", at)) != std::string::npos) {
        at += 16;
        const std::string synopsis = all.out.substr(at, all.out.find('\n', at) - at);
        if (synopsis.rfind("--help", 0) != 0) {
            synopses.push_back(synopsis);
        }
    }
    ASSERT_FALSE(synopses.empty()) << all.out;
    for (const std::string& synopsis : synopses) {
        const std::string word = synopsis.substr(0, synopsis.find(' '));
        const RunResult r = Brantel({word, "--help"});
        EXPECT_EQ(r.exitCode, 0) << word;
        EXPECT_EQ(r.err, "") << word;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "usage: brantel " + synopsis) << word;
        EXPECT_LT(r.out.size(), all.out.size()) << word;
    }
}

}  // namespace

// An option that takes a value never takes the next option for it: a forgotten value
// would else turn a dry run into a write (or a print into an edit). The run ends with
// exit 2 before anything is read or written; --opt=VALUE gives a value that starts
// with '-', and "-" alone stays standard input.
TEST_F(OptionsCliTest, AnOptionWordIsNoValue) {
    dir.Write("u-boot.bin", image);
    const std::string ini = ReadBytes(dir.File("ddr.ini"));
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"write", "DDR_CONFIG_0003", "--first", "u-boot.bin", "--second", "--dry-run"},
         "brantel: write: --second needs a value, and '--dry-run' is taken for an option"},
        {{"write", "Three", "--first", "-q", "--second", "t.bin"},
         "--first needs a value, and '-q' is taken"},
        {{"set", "DDR_CONFIG_0003", "DDR_MODE=1", "--name", "--dry-run"},
         "brantel: set: --name needs a value, and '--dry-run' is taken"},
        {{"import", "t.bin", "--section", "DDR_CONFIG_0004", "--name", "--print"},
         "brantel: import: --name needs a value, and '--print' is taken"},
        {{"pick", "--first", "--yes"}, "brantel: pick: --first needs a value"},
        // Before the command word and on the batch line the same.
        {{"--config", "--dry-run", "write", "Three", "--first", "t.bin"},
         "brantel: --config needs a value, and '--dry-run' is taken"},
        {{"t.bin,,DDR_CONFIG_0003,", "--config", "--dry-run"},
         "brantel: --config needs a value, and '--dry-run' is taken"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, c.err)) << c.err << ": " << r.err;
        EXPECT_TRUE(Contains(r.err, "=")) << "the hint at --opt=VALUE: " << r.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(ReadBytes(dir.File("u-boot.bin")), image) << c.err;
        EXPECT_EQ(ReadBytes(dir.File("t.bin")), image) << c.err;
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), ini) << c.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("--dry-run"))) << c.err;
    }

    // The = form takes a value that starts with '-': here a target named "-t.bin".
    dir.Write("-t.bin", image);
    RunResult r = Brantel({"write", "Three", "--first=-t.bin", "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "-t.bin")) << r.out;
    EXPECT_EQ(ReadBytes(dir.File("-t.bin")), image);
    // "-" alone is a value: standard input.
    r = testing_support::RunProgram({dir.File("brantel"), "list", "--config", "-"},
                                    dir.Path().string(), kOther);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DDR_CONFIG_0003  Other\n");
}

// What the declarations say beyond the names: options of one group exclude each other
// wherever they stand, a required option must be given, and an unknown option is met
// with the nearest declared ones.
TEST_F(OptionsCliTest, TheDeclarationsAreEnforced) {
    const std::string ini = ReadBytes(dir.File("ddr.ini"));
    struct Case {
        std::vector<std::string> args;
        const char* err;  // the whole first line of standard error
    } cases[] = {
        {{"write", "Three", "--first", "t.bin", "--dry-run", "--verify"},
         "brantel: write: --dry-run writes nothing, so there is nothing to --verify"},
        {{"--verify", "write", "Three", "--first", "t.bin", "--dry-run"},
         "brantel: write: --dry-run writes nothing, so there is nothing to --verify"},
        {{"import", "t.bin", "--section", "DDR_CONFIG_0004", "--name", "N", "--force", "--print"},
         "brantel: import: --print writes nothing, so --force and --dry-run do not go with it"},
        {{"import", "t.bin", "--section", "DDR_CONFIG_0004", "--name", "N", "--print", "--dry-run"},
         "brantel: import: --print writes nothing, so --force and --dry-run do not go with it"},
        {{"import", "t.bin", "--name", "N"}, "brantel: import: missing --section SECTION"},
        {{"import", "t.bin", "--section", "DDR_CONFIG_0004"},
         "brantel: import: missing --name NAME"},
        {{"list", "--jsn"}, "brantel: list: unknown option '--jsn'; did you mean '--json'?"},
        {{"list", "--JSON"}, "brantel: list: unknown option '--JSON'; did you mean '--json'?"},
        {{"write", "Three", "--dryrun"},
         "brantel: write: unknown option '--dryrun'; did you mean '--dry-run'?"},
        {{"read", "t.bin", "--secnd"},
         "brantel: read: unknown option '--secnd'; did you mean '--second'?"},
        {{"import", "t.bin", "--forse"},
         "brantel: import: unknown option '--forse'; did you mean '--force'?"},
        {{"show", "Three", "--quite"},
         "brantel: show: unknown option '--quite'; did you mean '--quiet'?"},
        {{"--dryrun", "t.bin,,DDR_CONFIG_0003,"},
         "brantel: unknown command or option '--dryrun'; did you mean '--dry-run'?"},
        {{"t.bin,,DDR_CONFIG_0003,", "--verfy"},
         "brantel: unknown option '--verfy'; did you mean '--verify'?"},
        // Nothing near: no guess.
        {{"list", "--frobnicate"}, "brantel: list: unknown option '--frobnicate'"},
        // An option another command has is still unknown here.
        {{"use", "ddr.ini", "--encoding", "gbk"}, "brantel: use: unknown option '--encoding'"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(BlockOfTarget(), image.substr(16, 64)) << c.err;
        EXPECT_EQ(ReadBytes(dir.File("ddr.ini")), ini) << c.err;
    }
}

// help and version are commands; any other first word without a comma is an unknown
// command, with the nearest commands when there are any. A word with a comma stays the
// batch line.
TEST_F(OptionsCliTest, HelpVersionAndUnknownWords) {
    const RunResult usage = Brantel({"--help"});
    const RunResult setHelp = Brantel({"set", "--help"});
    const RunResult version = Brantel({"--version"});
    ASSERT_EQ(usage.exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // all of standard output
        const char* err;  // the first line of standard error
    } cases[] = {
        {{"help"}, 0, usage.out, ""},
        {{"help", "set"}, 0, setHelp.out, ""},
        {{"-q", "help", "set"}, 0, setHelp.out, ""},
        {{"version"}, 0, version.out, ""},
        {{"help", "--help"}, 0, Brantel({"help", "-h"}).out, ""},
        {{"help", "sett"}, 2, "", "brantel: help: unknown command 'sett'; did you mean 'set'?"},
        {{"help", "set", "list"}, 2, "", "brantel: help: takes one COMMAND, not 'list' as well"},
        {{"version", "now"}, 2, "", "brantel: version: unexpected argument 'now'"},
        {{"LIST"}, 2, "", "brantel: unknown command 'LIST'; did you mean 'list'?"},
        {{"Help"}, 2, "", "brantel: unknown command 'Help'; did you mean 'help'?"},
        {{"versoin"}, 2, "", "brantel: unknown command 'versoin'; did you mean 'version'?"},
        {{"t.bin"},
         2,
         "",
         "brantel: unknown command 't.bin' (the commands are use list show check write read diff "
         "set import pick help version); a batch line has a comma after each field: "
         "FIRST,SECOND,SECTION,"},
        {{"t.bin", "--dry-run"}, 2, "", "brantel: unknown command 't.bin' (the commands are"},
        {{"-q", "frob", "t.bin"}, 2, "", "brantel: unknown command 'frob' (the commands are"},
    };
    for (const Case& c : cases) {
        const RunResult r = Brantel(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err.substr(0, std::min(r.err.find('\n'), std::strlen(c.err))), c.err);
        EXPECT_EQ(BlockOfTarget(), image.substr(16, 64)) << c.args[0];
    }
    EXPECT_EQ(version.out.rfind("brantel 1.", 0), 0u) << version.out;
    // The boundary of the batch line: a comma anywhere in its text makes it one, also in
    // a later argument; a line of two fields is one without a section (exit 2 here,
    // without a terminal); fields with the words help or version are target names.
    dir.Write("help", image);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* written;  // the target that gets the block, or nullptr
    } lines[] = {
        {{"help,,DDR_CONFIG_0003,"}, 0, "help"},
        {{"t.bin,b.bin,DDR_CONFIG_0003"}, 2, nullptr},
        {{"t.bin,"}, 2, nullptr},
        {{"my", "t.bin,,DDR_CONFIG_0003,"}, 0, "my t.bin"},
        {{"t.bin,,DDR_CONFIG_0003,"}, 0, "t.bin"},
    };
    dir.Write("my t.bin", image);
    for (const auto& line : lines) {
        const RunResult r = Brantel(line.args);
        EXPECT_EQ(r.exitCode, line.exitCode) << line.args.back() << ": " << r.err;
        if (line.written != nullptr) {
            EXPECT_EQ(ReadBytes(dir.File(line.written)).substr(16, 64), kBlock3)
                << line.args.back();
        } else {
            EXPECT_TRUE(Contains(r.err, "no section field")) << r.err;
        }
    }
}
