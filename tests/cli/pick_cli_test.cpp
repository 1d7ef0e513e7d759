// brantel pick run as a person runs it: the real binary on a real terminal (tmux), keys
// typed, the screen read back, the bytes of the target files compared.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "tmux_terminal.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TmuxTerminal;

const std::string kRoot = "DDR \xE5\x99\xA8\xE4\xBB\xB6\xE5\x88\x97\xE8\xA1\xA8";  // DDR 器件列表

// The register keys in block order, as the DDR configuration file names them.
const char* const kRegKeys[] = {"DDR_MODE",     "DDR_MRS",      "DDR_PR0_0",      "DDR_PR0_1",
                                "DDR_PR1_0",    "DDR_PR1_1",    "DDR_PR2_0",      "DDR_PR2_1",
                                "DDR_PR3_0",    "DDR_PR3_1",    "DDR_PR133_0",    "DDR_PR133_1",
                                "DDR_PHY_CTRL", "DDR_PHY_ADDR", "DDR_DDRC_WIDTH", "DDR_DDRC_SIZE"};

// The 64-byte block of `section` read straight from a plain DDR configuration file (one
// KEY=value per line, values decimal or 0x hex), as the oracle for what must land in
// the targets.
std::string ExpectedBlock(const std::string& iniText, const std::string& section) {
    std::map<std::string, std::uint32_t> values;
    std::istringstream in(iniText);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("[")) {
            current = line.substr(1, line.find(']') - 1);
        } else if (current == section && line.find('=') != std::string::npos) {
            const std::string key = line.substr(0, line.find('='));
            values[key] = static_cast<std::uint32_t>(
                std::strtoul(line.substr(line.find('=') + 1).c_str(), nullptr, 0));
        }
    }
    std::string block;
    for (const char* key : kRegKeys) {
        const std::uint32_t v = values[key];
        for (int b = 0; b < 4; ++b) {
            block += static_cast<char>(v >> (8 * b) & 0xFF);
        }
    }
    return block;
}

// A section with a name and sixteen values derived from `seed`.
std::string Section(int number, const std::string& name, unsigned seed) {
    char header[32];
    std::snprintf(header, sizeof header, "[DDR_CONFIG_%04d]\r\n", number);
    std::string text = header;
    if (!name.empty()) {
        text += "DDR_NAME=" + name + "\r\n";
    }
    for (int k = 0; k < 16; ++k) {
        text += std::string(kRegKeys[k]) + "=" + std::to_string(seed * 1000 + k) + "\r\n";
    }
    return text;
}

// Terminal columns of a UTF-8 row: two for the wide East Asian characters, one for any
// other character.
int WideColumnsOf(const std::string& row) {
    int columns = 0;
    for (std::size_t i = 0; i < row.size();) {
        const auto b = static_cast<unsigned char>(row[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (std::size_t k = 1; k < len && i + k < row.size(); ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
        }
        const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                          (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                          (cp >= 0xFF00 && cp <= 0xFF60);
        columns += wide ? 2 : 1;
        i += len;
    }
    return columns;
}

// The text of the row drawn as selected (white on blue), without its escapes.
std::string SelectedRow(const std::string& escaped) {
    std::istringstream in(escaped);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\x1b[44m") == std::string::npos) {
            continue;
        }
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x1b') {
                while (i < line.size() && line[i] != 'm') {
                    ++i;
                }
                continue;
            }
            plain += line[i];
        }
        return plain;
    }
    return std::string();
}

// True when the escapes of a captured screen set a foreground or background colour.
bool HasColour(const std::string& escaped) {
    for (std::size_t i = escaped.find("\x1b["); i != std::string::npos;
         i = escaped.find("\x1b[", i + 1)) {
        const std::size_t end = escaped.find_first_not_of("0123456789;", i + 2);
        if (end == std::string::npos || escaped[end] != 'm') {
            continue;
        }
        std::istringstream params(escaped.substr(i + 2, end - i - 2));
        std::string param;
        while (std::getline(params, param, ';')) {
            const int n = param.empty() ? 0 : std::stoi(param);
            if ((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 107)) {
                return true;
            }
        }
    }
    return false;
}

// The process id of the brantel that runs in `term` (a descendant of its shell); 0 when
// there is none.
int BrantelPid(const TmuxTerminal& term) {
    const int shell = std::stoi("0" + term.Format("#{pane_pid}"));
    std::map<int, int> parents;
    std::vector<int> programs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
        if (stat.find(" (brantel)") != std::string::npos) {
            programs.push_back(std::stoi(name));
        }
    }
    for (const int pid : programs) {
        for (int p = parents[pid]; p > 1; p = parents[p]) {
            if (p == shell) {
                return pid;
            }
        }
    }
    return 0;
}

// Waits until `file` exists and returns what it holds without line breaks; nullopt when
// it did not appear within ten seconds.
std::optional<std::string> WaitForFile(const std::string& file) {
    for (int i = 0; i < 300; ++i) {
        if (std::filesystem::exists(file)) {
            std::string text = ReadBytes(file);
            while (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return std::nullopt;
}

// "" when `actual` equals `expected`, else where they first differ (no dump of the bytes).
std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return std::string();
    }
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) {
        ++i;
    }
    return std::to_string(actual.size()) + " bytes where " + std::to_string(expected.size()) +
           " were expected; the first difference is at byte " + std::to_string(i);
}

// How often `part` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Waits until the row drawn as selected shows `text`; false when it did not within ten
// seconds.
bool WaitForSelected(const TmuxTerminal& term, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
        if (SelectedRow(term.Screen(true)).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

// Waits until the tmux format `format` of the pane reads `expected` (the cursor is placed
// after the rows of a screen are drawn); false when it did not within ten seconds.
bool WaitForFormat(const TmuxTerminal& term, const std::string& format,
                   const std::string& expected) {
    for (int i = 0; i < 300; ++i) {
        if (term.Format(format) == expected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

class PickTest : public BrantelFolderTest {
protected:
    void SetUp() override {
        BrantelFolderTest::SetUp();
        for (const char* name : {"ddr_config.ini", "u-boot.bin", "spl.bin"}) {
            std::filesystem::copy_file(std::string(BRANTEL_EXAMPLES_DIR) + "/" + name,
                                       dir.File(name));
        }
        iniText = ReadBytes(dir.File("ddr_config.ini"));
        uboot = ReadBytes(dir.File("u-boot.bin"));
        spl = ReadBytes(dir.File("spl.bin"));
    }

    // Runs brantel with `args` on a terminal of `width` x `height` and waits for its
    // whole first screen: the screen goes out row by row, and the line of keys is its
    // last row. The test fails when the list does not show.
    std::unique_ptr<TmuxTerminal> Start(const std::vector<std::string>& args, int width = 80,
                                        int height = 24) {
        auto term = Run(Command(args), width, height);
        EXPECT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        EXPECT_TRUE(term->WaitFor("Enter write")) << term->Screen();
        return term;
    }

    // The shell command that runs brantel with `args`.
    static std::string Command(const std::vector<std::string>& args) {
        std::string command = "./brantel";
        for (const std::string& a : args) {
            command += " " + TmuxTerminal::Quote(a);
        }
        return command;
    }

    // Runs the shell command `command` on a terminal of `width` x `height`, with the
    // folder as home.
    std::unique_ptr<TmuxTerminal> Run(const std::string& command, int width = 80, int height = 24) {
        auto term = std::make_unique<TmuxTerminal>(
            dir.Path().string(), width, height, command,
            std::vector<std::string>{"HOME=" + dir.Path().string(),
                                     "XDG_CONFIG_HOME=" + dir.Path().string()});
        EXPECT_TRUE(term->Started());
        return term;
    }

    // Sends keys and waits until the screen shows `text`.
    static void KeysUntil(const TmuxTerminal& term, const std::vector<std::string>& keys,
                          const std::string& text) {
        term.Keys(keys);
        EXPECT_TRUE(term.WaitFor(text)) << "waiting for '" << text << "':\n" << term.Screen();
    }

    // The target files with `block` at byte 16 and at byte 3840.
    std::string UbootWith(const std::string& block) const {
        return uboot.substr(0, 16) + block + uboot.substr(80);
    }
    std::string SplWith(const std::string& block) const {
        return spl.substr(0, 3840) + block + spl.substr(3904);
    }

    std::string iniText, uboot, spl;
};

// Moving the selection decides which set-up is written into both targets.
TEST_F(PickTest, MovingSelectsTheSetUpThatIsWrittenIntoBothTargets) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* selected;  // the row drawn as selected afterwards
        const char* section;   // what Enter then writes
    };
    // 12 rows: five rows of list, so a page moves four rows.
    const Case cases[] = {
        {"start", {}, "DDR2 64MB 400MHz x16", "DDR_CONFIG_0001"},
        {"down twice", {"Down", "Down"}, "DDR2 128MB 533MHz x16", "DDR_CONFIG_0003"},
        {"down then up", {"Down", "Down", "Up"}, "DDR2 128MB 400MHz x16", "DDR_CONFIG_0002"},
        {"up at the top stays", {"Up"}, "DDR2 64MB 400MHz x16", "DDR_CONFIG_0001"},
        {"end",
         {"End"},
         "DDR3 256MB 800MHz x16 \xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97",
         "DDR_CONFIG_0012"},
        {"end then home", {"End", "Home"}, "DDR2 64MB 400MHz x16", "DDR_CONFIG_0001"},
        {"page down", {"NPage"}, "DDR3 256MB 800MHz x16", "DDR_CONFIG_0005"},
        {"page down twice, page up",
         {"NPage", "NPage", "PPage"},
         "DDR3 256MB 800MHz x16",
         "DDR_CONFIG_0005"},
        {"down at the end stays",
         {"End", "Down"},
         "DDR3 256MB 800MHz x16 \xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97",
         "DDR_CONFIG_0012"},
        {"j twice, k", {"j", "j", "k"}, "DDR2 128MB 400MHz x16", "DDR_CONFIG_0002"},
        {"Ctrl-N twice, Ctrl-P", {"C-n", "C-n", "C-p"}, "DDR2 128MB 400MHz x16", "DDR_CONFIG_0002"},
        {"G",
         {"G"},
         "DDR3 256MB 800MHz x16 \xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97",
         "DDR_CONFIG_0012"},
        {"G then g", {"G", "g"}, "DDR2 64MB 400MHz x16", "DDR_CONFIG_0001"},
        // Inside the filter prompt the letters are typed (no name has a j); Ctrl-N moves.
        {"j typed into the filter",
         {"/", "j", "BSpace", "C-n", "C-n", "Enter"},
         "DDR2 128MB 533MHz x16",
         "DDR_CONFIG_0003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        dir.Write("u-boot.bin", uboot);
        dir.Write("spl.bin", spl);
        auto term = Start(
            {"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second", "spl.bin"},
            80, 12);
        term->Keys(c.keys);
        // The selection is drawn once the keys are handled.
        EXPECT_TRUE(WaitForSelected(*term, c.selected)) << term->Screen();
        KeysUntil(*term, {"Enter"}, "Write this into the target files? (y/n)");
        EXPECT_TRUE(term->WaitFor(c.section)) << term->Screen();
        term->Keys({"y"});
        EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
        EXPECT_TRUE(Contains(term->History(), std::string(c.section) + " (")) << term->History();
        const std::string block = ExpectedBlock(iniText, c.section);
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), UbootWith(block)), "");
        EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), SplWith(block)), "");
    }
}

// The screen shows the root with the count of entries shown, the names in table order
// (the GBK name of the example decoded) each beside its section's number, the radio
// mark on the first entry, the file and both targets.
TEST_F(PickTest, ShowsWhatTheDialogShows) {
    auto term = Start(
        {"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second", "spl.bin"});
    const std::string screen = term->Screen();
    const std::vector<std::string> rows = {
        kRoot,
        "12/12",
        "  0001 (\xE2\x80\xA2) DDR2 64MB 400MHz x16",
        "  0002 ( ) DDR2 128MB 400MHz x16",
        "  0011 ( ) LPDDR2 128MB 533MHz x32",
        "  0012 ( ) DDR3 256MB 800MHz x16 \xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97",
        "Config File: ddr_config.ini",
        "u-boot.bin  (byte 16)",
        "spl.bin  (byte 3840)",
    };
    std::size_t at = 0;
    for (const std::string& row : rows) {
        const std::size_t found = screen.find(row, at);
        EXPECT_NE(found, std::string::npos) << "'" << row << "' in order in\n" << screen;
        at = found == std::string::npos ? at : found;
    }
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3);
}

// One marker: the radio mark follows the selection (keys, a click, the filter), so the
// entry drawn checked is the one Enter writes; no key puts it anywhere else.
TEST_F(PickTest, RadioMarkFollowsTheSelectionThatIsWritten) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--yes"});
    KeysUntil(*term, {"Down", "Down"}, "0003 (\xE2\x80\xA2) DDR2 128MB 533MHz x16");
    EXPECT_TRUE(term->WaitFor("0001 ( ) DDR2 64MB 400MHz x16")) << term->Screen();
    // Space is no key of the list: the mark stays with the selection.
    term->Keys({"Space", "Up"});
    EXPECT_TRUE(term->WaitFor("0002 (\xE2\x80\xA2) DDR2 128MB 400MHz x16")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("0003 ( ) DDR2 128MB 533MHz x16")) << term->Screen();
    // A filter that hides the selection: the mark goes with it to the first shown entry.
    term->Keys({"/"});
    term->Type("ddr3l");
    EXPECT_TRUE(term->WaitFor("0009 (\xE2\x80\xA2) DDR3L 256MB 800MHz x16")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("2/12")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("Filter: ddr3l  |")) << term->Screen();
    term->Keys({"Down"});
    EXPECT_TRUE(term->WaitFor("0010 (\xE2\x80\xA2) DDR3L 512MB 1066MHz x16")) << term->Screen();
    EXPECT_EQ(Count(term->Screen(), "\xE2\x80\xA2"), 1u) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(ExpectedBlock(iniText, "DDR_CONFIG_0010"))),
              "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
}

// A GBK file is read as a Chinese Windows reads it: the trail byte ']' of the comment's
// last character (81 5D) does not end the header, so the set-up is listed and written.
TEST_F(PickTest, ListsAndWritesTheSetUpOfAGbkFileAsWindowsReadsIt) {
    dir.Write("gbk.ini",
              "[DDR_CONFIG_0001] ; \xB0\xE5\xD7\xD3\x81\x5D\r\nDDR_NAME=\xB5\xDA\xD2\xBB\r\n"
              "DDR_MODE=0x20\r\nDDR_DDRC_SIZE=0x08000000\r\n");
    // Read byte by byte the header is another section: the detected reading refuses the
    // write; --encoding gbk chooses the reading of a Chinese Windows.
    const std::string before = ReadBytes(dir.File("u-boot.bin"));
    auto refused = Start({"pick", "--config", "gbk.ini", "--first", "u-boot.bin", "--yes"});
    EXPECT_TRUE(refused->WaitFor("\xE7\xAC\xAC\xE4\xB8\x80")) << refused->Screen();  // 第一
    refused->Keys({"Enter"});
    EXPECT_TRUE(refused->WaitFor("reads two ways")) << refused->Screen();
    refused->Keys({"Enter"});
    refused->Keys({"q"});
    EXPECT_EQ(refused->WaitExit(), 1) << refused->Screen();
    EXPECT_EQ(ReadBytes(dir.File("u-boot.bin")), before);
    std::filesystem::remove(dir.File("exit-code"));
    auto term = Start({"pick", "--config", "gbk.ini", "--first", "u-boot.bin", "--yes",
                       "--encoding", "gbk"});
    EXPECT_TRUE(term->WaitFor("\xE7\xAC\xAC\xE4\xB8\x80")) << term->Screen();  // 第一
    term->Keys({"Enter"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(std::string("\x20\0\0\0", 4) + std::string(56, '\0') +
                                   std::string("\0\0\0\x08", 4))),
              "");
}

// The filter narrows the list as it is typed, ignoring case; Backspace edits it, Escape
// clears it, Enter keeps it.
TEST_F(PickTest, FilterNarrowsTheListAsItIsTyped) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--yes"});
    term->Keys({"/"});
    term->Type("ddr3l");
    // Each typed letter is drawn: the list of "ddr3" (with DDR3 128MB) comes before that
    // of "ddr3l". The filter line is the last row drawn.
    EXPECT_TRUE(term->WaitFor("Filter: ddr3l")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("DDR2 64MB", false)) << term->Screen();
    EXPECT_TRUE(term->WaitFor("DDR3L 256MB 800MHz x16"));
    EXPECT_TRUE(term->WaitFor("DDR3L 512MB 1066MHz x16"));
    EXPECT_FALSE(Contains(term->Screen(), "DDR3 128MB"));
    KeysUntil(*term, {"BSpace"}, "DDR3 128MB 800MHz x16");
    EXPECT_FALSE(Contains(term->Screen(), "DDR2 64MB"));
    KeysUntil(*term, {"Escape"}, "Enter write");
    EXPECT_TRUE(term->WaitFor("DDR2 64MB 400MHz x16")) << term->Screen();

    // A kept filter: Enter ends the typing, the keys move and write in what is shown.
    term->Keys({"/"});
    term->Type("1066MHZ");
    EXPECT_TRUE(term->WaitFor("DDR2 64MB", false)) << term->Screen();
    KeysUntil(*term, {"Enter"}, "Filter: 1066MHZ  |  Esc clear  Enter write");
    term->Keys({"Down", "Enter"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(ExpectedBlock(iniText, "DDR_CONFIG_0007"))),
              "");
}

// Nothing to write: an empty list, and a filter that hides every name.
TEST_F(PickTest, EnterWithNothingSelectedAsksForASelection) {
    dir.Write("empty.ini", Section(1, "", 1) + Section(2, "", 2));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string filter;
        const char* note;
    };
    const Case cases[] = {
        {"no set-up has a name", {"pick", "--config", "empty.ini"}, "", "(no set-up with a name)"},
        {"the filter hides all",
         {"pick", "--config", "ddr_config.ini"},
         "nothing like this",
         "(no name contains the filter)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        auto term = Start(c.args);
        if (!c.filter.empty()) {
            term->Keys({"/"});
            term->Type(c.filter);
            term->Keys({"Enter"});
        }
        EXPECT_TRUE(term->WaitFor(c.note)) << term->Screen();
        KeysUntil(*term, {"Enter"}, "You have not selected one ddr, please select one.");
        // The message stays until a key is pressed; the picker is still there after it.
        // The key line stays visible under the message: wait for the message to go.
        term->Keys({"x"});
        EXPECT_TRUE(term->WaitFor("You have not selected", false)) << term->Screen();
        EXPECT_TRUE(term->WaitFor("Enter write")) << term->Screen();
        term->Keys({"q"});
        EXPECT_EQ(term->WaitExit(), 3);
    }
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
}

// Two records of one name: two entries; writing one writes both, in table order.
TEST_F(PickTest, DuplicateNamesAreListedTwiceAndBothWritten) {
    dir.Write("dup.ini", Section(1, "Alpha", 1) + Section(2, "Same", 2) + Section(3, "Beta", 3) +
                             Section(5, "Same", 5));
    const std::string dupText = ReadBytes(dir.File("dup.ini"));
    auto term = Start({"pick", "--config", "dup.ini", "--first", "u-boot.bin"});
    const std::string screen = term->Screen();
    const std::size_t first = screen.find("( ) Same");
    ASSERT_NE(first, std::string::npos) << screen;
    EXPECT_NE(screen.find("( ) Same", first + 1), std::string::npos) << screen;
    EXPECT_LT(screen.find("Beta"), screen.find("( ) Same", first + 1));
    KeysUntil(*term, {"Down", "Enter"}, "Write this into");
    EXPECT_TRUE(term->WaitFor("DDR_CONFIG_0002, DDR_CONFIG_0005")) << term->Screen();
    term->Keys({"y"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(ExpectedBlock(dupText, "DDR_CONFIG_0005"))),
              "");
}

// The patcher's messages appear in the interface with the file and the cause, and stay
// until a key; then a box says which targets were written and which were not. The
// picker stays open after a failed write, and ends with 1.
TEST_F(PickTest, FailedWritesShowThePatchersMessages) {
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        std::vector<std::string> preview;  // lines of the question before the write (none:
                                           // no targets, so nothing is asked)
        const char* message;               // what the patcher says
        std::vector<std::string> summary;  // what was and was not written
        bool splWritten;
    };
    const Case cases[] = {
        {"no targets", {}, {}, "File is  not found.", {}, false},
        {"a first target that cannot be opened",
         {"--first", "missing.bin", "--second", "spl.bin"},
         {"(missing.bin: No such file or directory); the write",
          "spl.bin: byte 3840 (0xF00), 64 bytes"},
         "Could not open file. (missing.bin: No such file or directory)",
         {"missing.bin (byte 16): not written", "spl.bin (byte 3840): written"},
         true},
        {"a write that fails",
         {"--first", "/dev/full", "--second", "spl.bin", "--allow-device"},
         {"/dev/full: byte 16 (0x10), 64 bytes"},
         "The disk is full while writing /dev/full.",
         {"/dev/full (byte 16): not written",
          "spl.bin (byte 3840): not written (the write stopped before it)"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        dir.Write("spl.bin", spl);
        std::vector<std::string> args = {"pick", "--config", "ddr_config.ini"};
        args.insert(args.end(), c.targets.begin(), c.targets.end());
        auto term = Start(args, 100, 30);
        if (c.targets.empty()) {
            EXPECT_TRUE(term->WaitFor("(none given)"));
        }
        term->Keys({"Down", "Enter"});
        if (!c.preview.empty()) {
            for (const std::string& line : c.preview) {
                EXPECT_TRUE(term->WaitFor(line)) << term->Screen();
            }
            term->Keys({"y"});
        }
        EXPECT_TRUE(term->WaitFor("┌─ brantel")) << term->Screen();
        EXPECT_TRUE(term->WaitFor(c.message)) << term->Screen();
        EXPECT_TRUE(term->WaitFor("[ OK ]"));
        term->Keys({"Enter"});
        EXPECT_TRUE(term->WaitFor(c.message, false)) << term->Screen();
        for (const std::string& line : c.summary) {
            EXPECT_TRUE(term->WaitFor(line)) << term->Screen();
        }
        if (!c.summary.empty()) {
            term->Keys({"Enter"});
            EXPECT_TRUE(term->WaitFor(c.summary.front(), false)) << term->Screen();
        }
        EXPECT_TRUE(term->WaitFor("Enter write")) << term->Screen();
        term->Keys({"q"});
        EXPECT_EQ(term->WaitExit(), 1) << term->Screen();
        EXPECT_TRUE(Contains(term->History(), std::string("brantel: ") + c.message))
            << term->History();
        for (const std::string& line : c.summary) {
            EXPECT_TRUE(Contains(term->History(), line)) << term->History();
        }
        EXPECT_EQ(
            Difference(ReadBytes(dir.File("spl.bin")),
                       c.splWritten ? SplWith(ExpectedBlock(iniText, "DDR_CONFIG_0002")) : spl),
            "");
        EXPECT_FALSE(std::filesystem::exists(dir.File("missing.bin")));
    }
}

// A target shorter than the end of its block grows to it, and pick says so as write does.
TEST_F(PickTest, GrowingTargetIsNoted) {
    dir.Write("short.bin", spl.substr(0, 3000));
    auto term = Start({"pick", "--config", "ddr_config.ini", "--second", "short.bin", "--yes"});
    term->Keys({"Enter"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_TRUE(Contains(term->History(), "brantel: short.bin grew from 3000 to 3904 bytes"))
        << term->History();
    EXPECT_EQ(ReadBytes(dir.File("short.bin")).size(), 3904u);
}

// A target that grew in a write that failed for the other one is noted once, in the
// summary of what was written.
TEST_F(PickTest, GrowingTargetOfAFailedWriteIsNotedOnce) {
    dir.Write("short.bin", spl.substr(0, 3000));
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "missing.bin",
                       "--second", "short.bin", "--yes"},
                      100, 30);
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("Could not open file.")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("short.bin grew from 3000 to 3904 bytes")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("Enter write")) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 1) << term->Screen();
    const std::string history = term->History();
    const std::string note = "short.bin grew from 3000 to 3904 bytes";
    const std::size_t first = history.find(note);
    ASSERT_NE(first, std::string::npos) << history;
    EXPECT_EQ(history.find(note, first + 1), std::string::npos) << history;
    EXPECT_EQ(ReadBytes(dir.File("short.bin")).size(), 3904u);
}

// pick --help tells the keys and exit codes that the README's key table and the manual
// page give.
TEST_F(PickTest, HelpTellsTheKeysAndExitCodes) {
    const testing_support::RunResult help = Brantel({"pick", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* said : {"the radio mark with it, starts on the entry of DDR_CONFIG_0001",
                             "j/k", "Ctrl-N/Ctrl-P", "g/G", "Ctrl-C", "Ctrl-Z", "Ctrl-U",
                             "Backspace", "wheel", "paste", "ESCDELAY", "two clicks on one",
                             "3 left", "128+N ended by signal N"}) {
        EXPECT_TRUE(Contains(help.out, said)) << said << "\n" << help.out;
    }
}

// Leaving: q and Escape end without writing (3), also after a question answered no.
TEST_F(PickTest, LeavingWritesNothing) {
    const std::vector<std::vector<std::string>> ways = {
        {"q"}, {"Escape"}, {"C-c"}, {"Enter", "n", "q"}, {"Enter", "Escape", "Escape"}};
    for (const auto& keys : ways) {
        SCOPED_TRACE(keys.front() + " ... " + keys.back());
        std::filesystem::remove(dir.File("exit-code"));
        auto term = Start(
            {"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second", "spl.bin"});
        for (const std::string& key : keys) {
            term->Keys({key});
            if (key == "Enter") {
                EXPECT_TRUE(term->WaitFor("(y/n)")) << term->Screen();
            }
        }
        EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
        EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
    }
}

// The screen follows the terminal's size: narrow rows are cut, not wrapped, and the
// selection stays in view.
TEST_F(PickTest, ResizedTerminalIsRedrawnToItsSize) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"}, 80, 24);
    term->Keys({"End"});
    EXPECT_TRUE(WaitForSelected(*term, "x16 \xE4\xBD\x8E")) << term->Screen();
    term->Resize(26, 9);
    // Nine rows leave two rows of list; the selected last entry is the lower one, cut.
    EXPECT_TRUE(term->WaitFor("  0012 (\xE2\x80\xA2) DDR3 256MB 80\xE2\x80\xA6")) << term->Screen();
    EXPECT_TRUE(Contains(SelectedRow(term->Screen(true)), "DDR3 256MB 80\xE2\x80\xA6"));
    EXPECT_TRUE(term->WaitFor("0011 ( ) LPDDR2 128MB \xE2\x80\xA6")) << term->Screen();
    std::istringstream rows(term->Screen());
    std::string row;
    int count = 0;
    while (std::getline(rows, row)) {
        ++count;
        EXPECT_LE(WideColumnsOf(row), 26) << row;
    }
    EXPECT_LE(count, 9);
    EXPECT_FALSE(Contains(term->Screen(), "DDR2 64MB"));
    term->Resize(100, 30);
    EXPECT_TRUE(
        term->WaitFor("(\xE2\x80\xA2) DDR3 256MB 800MHz x16 \xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97"))
        << term->Screen();
    EXPECT_TRUE(term->WaitFor("DDR2 64MB 400MHz x16"));
    KeysUntil(*term, {"Enter"}, "(y/n)");
    term->Keys({"y"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(ExpectedBlock(iniText, "DDR_CONFIG_0012"))),
              "");
}

// In a small terminal the old and new bytes scroll inside the question, which stays in
// view and can be answered.
TEST_F(PickTest, QuestionScrollsInASmallTerminal) {
    auto term = Start(
        {"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second", "spl.bin"}, 60,
        12);
    KeysUntil(*term, {"Enter"}, "Write this into the target files? (y/n)");
    EXPECT_TRUE(term->WaitFor("u-boot.bin: byte 16 (0x10), 64 bytes"));
    EXPECT_FALSE(Contains(term->Screen(), "spl.bin: byte 3840"));
    KeysUntil(*term, {"NPage"}, "spl.bin: byte 3840 (0xF00), 64 bytes");
    EXPECT_TRUE(term->WaitFor("u-boot.bin: byte 16", false)) << term->Screen();
    EXPECT_TRUE(term->WaitFor("(y/n)"));
    KeysUntil(*term, {"Home"}, "u-boot.bin: byte 16 (0x10), 64 bytes");
    term->Keys({"y"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    const std::string block = ExpectedBlock(iniText, "DDR_CONFIG_0001");
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), UbootWith(block)), "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), SplWith(block)), "");
}

// Names are shown right from a GBK file and from a UTF-8 file.
TEST_F(PickTest, NamesOfGbkAndUtf8FilesAreShownRight) {
    struct Case {
        const char* name;
        std::string bytes;  // the DDR_NAME as the file holds it
    };
    const std::string shown = "\xE4\xBD\x8E\xE5\x8A\x9F\xE8\x80\x97 DDR3";  // 低功耗 DDR3
    const Case cases[] = {
        {"GBK", "\xB5\xCD\xB9\xA6\xBA\xC4 DDR3"},
        {"UTF-8", shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        dir.Write("names.ini", Section(1, "Plain", 1) + Section(2, c.bytes, 2));
        auto term = Start({"pick", "--config", "names.ini", "--first", "u-boot.bin", "--yes"});
        EXPECT_TRUE(term->WaitFor("( ) " + shown)) << term->Screen();
        // The filter finds the decoded name too.
        term->Keys({"/"});
        term->Type("\xE5\x8A\x9F");  // 功
        EXPECT_TRUE(term->WaitFor("Plain", false)) << term->Screen();
        term->Keys({"Enter", "Enter"});
        EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                             UbootWith(ExpectedBlock(ReadBytes(dir.File("names.ini")),
                                                     "DDR_CONFIG_0002"))),
                  "");
        dir.Write("u-boot.bin", uboot);
    }
}

// A batch command line without a section field opens the picker on a terminal, with
// its targets and the remembered file.
TEST_F(PickTest, BatchLineWithoutSectionOpensThePickerOnATerminal) {
    Remember(dir.File("ddr_config.ini"));
    auto term = Start({"u-boot.bin,spl.bin,"});
    EXPECT_TRUE(term->WaitFor("u-boot.bin  (byte 16)")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("spl.bin  (byte 3840)"));
    EXPECT_TRUE(term->WaitFor(dir.File("ddr_config.ini")));
    KeysUntil(*term, {"End", "Enter"}, "(y/n)");
    term->Keys({"y"});
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    const std::string block = ExpectedBlock(iniText, "DDR_CONFIG_0012");
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), UbootWith(block)), "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), SplWith(block)), "");

    // A mistyped command is no batch line, whatever follows it, and neither are help,
    // version and a word without a comma: none opens the picker.
    const struct {
        const char* command;
        int exitCode;
        const char* shown;
    } words[] = {
        {"./brantel shwo Three", 2, "unknown command 'shwo'; did you mean 'show'?"},
        {"./brantel LIST", 2, "unknown command 'LIST'; did you mean 'list'?"},
        {"./brantel u-boot.bin", 2, "unknown command 'u-boot.bin' (the commands are"},
        {"./brantel help set", 0, "usage: brantel set SET-UP"},
        {"./brantel version", 0, "brantel 1."},
    };
    for (const auto& word : words) {
        std::filesystem::remove(dir.File("exit-code"));
        TmuxTerminal typo(
            dir.Path().string(), 80, 24, word.command,
            {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + dir.Path().string()});
        ASSERT_TRUE(typo.Started());
        EXPECT_EQ(typo.WaitExit(), word.exitCode) << typo.Screen();
        EXPECT_TRUE(Contains(typo.History(), word.shown)) << typo.History();
    }

    // A terminal that cannot place its cursor is refused before anything is drawn.
    std::filesystem::remove(dir.File("exit-code"));
    {
        TmuxTerminal dumb(
            dir.Path().string(), 80, 24,
            "TERM=dumb ./brantel pick --config ddr_config.ini --first u-boot.bin",
            {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + dir.Path().string()});
        ASSERT_TRUE(dumb.Started());
        EXPECT_EQ(dumb.WaitExit(), 1) << dumb.Screen();
        EXPECT_TRUE(Contains(dumb.History(), "cannot drive this terminal (TERM is 'dumb')"))
            << dumb.History();
    }
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), UbootWith(block)), "");

    // Without a terminal the same line, and pick, stay usage errors.
    const auto batch = Brantel({"u-boot.bin,spl.bin,"});
    EXPECT_EQ(batch.exitCode, 2);
    EXPECT_TRUE(Contains(batch.err, "no section field")) << batch.err;
    const auto pick = Brantel({"pick", "--config", "ddr_config.ini"});
    EXPECT_EQ(pick.exitCode, 2);
    EXPECT_TRUE(Contains(pick.err, "must be a terminal")) << pick.err;
}

// o opens another file: a prompt that completes names; the list is reloaded, and the
// file is remembered when the picker ends.
TEST_F(PickTest, OpenAnotherFileCompletesReloadsAndRemembers) {
    Remember(dir.File("ddr_config.ini"));
    std::filesystem::create_directory(dir.Path() / "boards");
    dir.Write("boards/second_board.ini", Section(3, "Second board", 3) + Section(1, "First", 1));
    dir.Write("boards/second_notes.txt", "");
    auto term = Start({"pick", "--first", "u-boot.bin"});
    KeysUntil(*term, {"o"}, "Open a DDR configuration file");
    term->Type("bo");
    KeysUntil(*term, {"Tab"}, "boards/");
    term->Type("se");
    KeysUntil(*term, {"Tab"}, "second_");
    KeysUntil(*term, {"Tab"}, "second_board.ini  second_notes.txt");
    term->Type("x");
    KeysUntil(*term, {"Enter"}, "No such file or directory");
    term->Keys({"BSpace"});
    term->Type("b");
    KeysUntil(*term, {"Tab"}, "boards/second_board.ini");
    KeysUntil(*term, {"Enter"}, "( ) Second board");
    // The first record has the mark again after the reload; the others are gone.
    EXPECT_TRUE(term->WaitFor("(\xE2\x80\xA2) First")) << term->Screen();
    EXPECT_FALSE(Contains(term->Screen(), "DDR2 64MB"));
    EXPECT_TRUE(term->WaitFor(dir.File("boards/second_board.ini")));
    // Escape in the prompt changes nothing.
    KeysUntil(*term, {"o"}, "Tab completes");
    term->Keys({"Escape"});
    EXPECT_TRUE(term->WaitFor("Tab completes", false)) << term->Screen();
    EXPECT_TRUE(term->WaitFor("( ) Second board"));
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3);
    EXPECT_TRUE(Contains(ReadBytes(dir.File("BrantelCfg.ini")),
                         "Path=" + dir.File("boards/second_board.ini")))
        << ReadBytes(dir.File("BrantelCfg.ini"));
}

// Without a usable remembered file the list is empty and says why; ? shows the keys.
TEST_F(PickTest, NoFileRememberedAndTheKeys) {
    struct Case {
        const char* name;
        const char* remembered;  // nullptr: no tool settings file
        const char* shown;
    };
    const Case cases[] = {
        {"nothing remembered", nullptr, "(none remembered; o opens one)"},
        {"a path without ini", "/tmp/ddr.cfg",
         "/tmp/ddr.cfg  (not loaded: no \"ini\" in the path)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        std::filesystem::remove(dir.File("BrantelCfg.ini"));
        if (c.remembered != nullptr) {
            Remember(c.remembered);
        }
        auto term = Start({"pick"});
        EXPECT_TRUE(term->WaitFor(c.shown)) << term->Screen();
        EXPECT_TRUE(term->WaitFor("(no set-up with a name)"));
        KeysUntil(*term, {"?"}, "3 left without writing");
        EXPECT_TRUE(term->WaitFor("filter the names as you type"));
        KeysUntil(*term, {"Space"}, "Enter write");
        term->Keys({"q"});
        EXPECT_EQ(term->WaitExit(), 3);
        // Nothing was chosen, so nothing is remembered anew.
        EXPECT_EQ(std::filesystem::exists(dir.File("BrantelCfg.ini")), c.remembered != nullptr);
    }
}

// The mouse: a click selects, a double-click writes (xterm mouse reports).
TEST_F(PickTest, ClickSelectsAndDoubleClickWrites) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--yes"});
    // A press and a release as the terminal reports them (ESC [ M, button, column and
    // row, each plus 32; columns and rows count from 1: the title, the root, the entries).
    const auto click = [](int column, int row) {
        const std::string at{static_cast<char>(32 + column), static_cast<char>(32 + row)};
        return "\x1b[M " + at + "\x1b[M#" + at;
    };
    term->Bytes(click(10, 5));
    EXPECT_TRUE(WaitForSelected(*term, "DDR2 128MB 533MHz x16")) << term->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The two clicks of the double-click reach the terminal together: sent one by one, a
    // busy machine can put more than the double-click interval between them.
    term->Bytes(click(10, 6) + click(10, 6));
    EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                         UbootWith(ExpectedBlock(iniText, "DDR_CONFIG_0004"))),
              "");
}

// A press selects at once (no release needed, nothing waited for); presses on two rows
// are two single clicks however close together, and only a second press on the same row
// writes.
TEST_F(PickTest, OnlyTwoClicksOnOneRowAreADoubleClick) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--yes"});
    const auto at = [](int column, int row) {
        return std::string{static_cast<char>(32 + column), static_cast<char>(32 + row)};
    };
    // Press and release on "DDR2 128MB 533MHz x16", then at once on the row below.
    term->Bytes("\x1b[M " + at(10, 5) + "\x1b[M#" + at(10, 5) + "\x1b[M " + at(10, 6) + "\x1b[M#" +
                at(10, 6));
    EXPECT_TRUE(WaitForSelected(*term, "DDR3 128MB 800MHz x16")) << term->Screen();
    EXPECT_EQ(term->WaitExit(1), std::nullopt) << "two rows clicked wrote a set-up";
    // A press alone, in the SGR form, selects.
    term->Bytes("\x1b[<0;10;7M");
    EXPECT_TRUE(WaitForSelected(*term, "DDR3 256MB 800MHz x16")) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
}

// Sequences of keys the picker has no use for (modified arrows and function keys, Alt
// with a letter, a terminal's report) are read whole and ignored, on the list and in the
// question; Home and End work whichever form the terminal sends; a lone Escape leaves.
TEST_F(PickTest, UnknownKeySequencesAreReadWholeAndIgnored) {
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"Ctrl-Up", "\x1b[1;5A"},
        {"Shift-Down", "\x1b[1;2B"},
        {"Alt-Up", "\x1b[1;3A"},
        {"Shift-F5", "\x1b[15;2~"},
        {"Alt-x", "\x1bx"},
        {"F1", "\x1bOP"},
        {"Insert", "\x1b[2~"},
        {"Shift-Tab", "\x1b[Z"},
        {"a colour report", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    };
    for (const char* termName : {"screen-256color", "xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(termName);
        std::filesystem::remove(dir.File("exit-code"));
        auto term = Run(std::string("TERM=") + termName + " " +
                        Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin",
                                 "--second", "spl.bin"}));
        ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        for (const auto& [name, bytes] : unknown) {
            SCOPED_TRACE(name);
            term->Bytes(bytes);
            term->Keys({"Down"});
        }
        // Each Down after an unknown sequence moved the selection once.
        EXPECT_TRUE(WaitForSelected(*term, "DDR3L 512MB 1066MHz x16")) << term->Screen();
        EXPECT_FALSE(Contains(term->Screen(), "5A")) << term->Screen();
        term->Keys({"Home"});
        EXPECT_TRUE(WaitForSelected(*term, "DDR2 64MB 400MHz x16")) << term->Screen();
        term->Keys({"End"});
        EXPECT_TRUE(WaitForSelected(*term, "x16 \xE4\xBD\x8E")) << term->Screen();
        KeysUntil(*term, {"Enter"}, "(y/n)");
        for (const auto& [name, bytes] : unknown) {
            term->Bytes(bytes);
        }
        term->Keys({"End", "Home"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(term->WaitFor("(y/n)")) << term->Screen();
        term->Keys({"n"});
        EXPECT_TRUE(term->WaitFor("(y/n)", false)) << term->Screen();
        term->Keys({"Escape"});
        EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
        EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
    }
}

// Every signal that ends pick gives the terminal back as it was (the screen, the cursor,
// mouse and keypad modes, the stty modes) and pick exits with 128 + the signal's number,
// as a shell reports it; nothing is written.
TEST_F(PickTest, SignalsRestoreTheTerminalAndExitAsForASignal) {
    // Those a terminal or a user sends, those of limits and timers (SIGXCPU under
    // ulimit -t), the real-time ones, and those of a fault, after which pick ends by the
    // signal itself (no core file: ulimit -c 0).
    std::vector<int> signals = {SIGHUP,  SIGINT, SIGQUIT,   SIGTERM, SIGUSR1,
                                SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR,
                                SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX, SIGABRT};
#ifndef BRANTEL_SANITIZED
    // Under the sanitizers these are theirs, and they report them.
    signals.insert(signals.end(), {SIGSEGV, SIGBUS});
#endif
    for (const int signal : signals) {
        SCOPED_TRACE(::strsignal(signal));
        std::filesystem::remove(dir.File("exit-code"));
        std::filesystem::remove(dir.File("code"));
        // The shell stays, so the pane's modes are those pick left.
        auto term = Run("ulimit -c 0; stty -a > stty-before; " +
                        Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin",
                                 "--second", "spl.bin"}) +
                        "; rc=$?; stty -a > stty-after; echo $rc > code; sleep 60");
        ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        EXPECT_NE(term->Modes(), TmuxTerminal::PlainModes());
        const int pid = BrantelPid(*term);
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        EXPECT_EQ(WaitForFile(dir.File("code")), std::to_string(128 + signal)) << term->Screen();
        EXPECT_EQ(term->Modes(), TmuxTerminal::PlainModes());
        EXPECT_EQ(ReadBytes(dir.File("stty-after")), ReadBytes(dir.File("stty-before")));
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
        EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
    }
}

// A terminal that goes away while SIGHUP is ignored ends pick as a hangup would (exit
// 129), instead of leaving it reading nothing for ever.
TEST_F(PickTest, VanishedTerminalEndsPick) {
    auto term = Run("trap '' HUP; " + Command({"pick", "--config", "ddr_config.ini", "--first",
                                               "u-boot.bin", "--second", "spl.bin"}));
    ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
    const int pid = BrantelPid(*term);
    ASSERT_GT(pid, 0);
    term->KillServer();
    EXPECT_EQ(term->WaitExit(), 129);
    if (::kill(pid, 0) == 0) {
        ADD_FAILURE() << "pick still runs without its terminal";
        ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
}

// Ctrl-Z, and SIGTSTP from outside, stop pick as a shell's job with the terminal given
// back; after fg the screen and the keys work again.
TEST_F(PickTest, StoppedAndContinuedPickTakesTheTerminalAgain) {
    for (const bool fromOutside : {false, true}) {
        SCOPED_TRACE(fromOutside ? "SIGTSTP" : "Ctrl-Z");
        std::filesystem::remove(dir.File("code"));
        dir.Write("u-boot.bin", uboot);
        auto term = Run("PS1='$ ' bash --norc --noprofile -i");
        ASSERT_TRUE(term->WaitFor("$")) << term->Screen();
        term->Type(Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"}));
        term->Keys({"Enter"});
        ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        if (fromOutside) {
            const int pid = BrantelPid(*term);
            ASSERT_GT(pid, 0);
            ::kill(pid, SIGTSTP);
        } else {
            term->Keys({"C-z"});
        }
        EXPECT_TRUE(term->WaitFor("Stopped")) << term->Screen();
        EXPECT_FALSE(Contains(term->Screen(), kRoot)) << term->Screen();
        EXPECT_EQ(term->Modes(), TmuxTerminal::PlainModes());
        term->Type("fg");
        term->Keys({"Enter"});
        ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        term->Keys({"Down"});
        EXPECT_TRUE(WaitForSelected(*term, "DDR2 128MB 400MHz x16")) << term->Screen();
        KeysUntil(*term, {"Enter"}, "(y/n)");
        term->Keys({"y"});
        EXPECT_TRUE(term->WaitFor("written")) << term->Screen();
        term->Type("echo $? > code");
        term->Keys({"Enter"});
        EXPECT_EQ(WaitForFile(dir.File("code")), "0") << term->Screen();
        EXPECT_EQ(term->Modes(), TmuxTerminal::PlainModes());
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                             UbootWith(ExpectedBlock(iniText, "DDR_CONFIG_0002"))),
                  "");
    }
}

// The hidden cursor sits on the selected entry, where screen readers look.
TEST_F(PickTest, HiddenCursorSitsOnTheSelectedEntry) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"});
    // Rows from 0: the caption, the root, then the entries.
    EXPECT_TRUE(WaitForFormat(*term, "#{cursor_y} #{cursor_flag}", "2 0"))
        << term->Format("#{cursor_y} #{cursor_flag}");
    term->Keys({"Down", "Down"});
    EXPECT_TRUE(WaitForSelected(*term, "DDR2 128MB 533MHz x16")) << term->Screen();
    EXPECT_TRUE(WaitForFormat(*term, "#{cursor_y}", "4")) << term->Format("#{cursor_y}");
    term->Keys({"End"});
    EXPECT_TRUE(WaitForSelected(*term, "x16 \xE4\xBD\x8E")) << term->Screen();
    EXPECT_TRUE(WaitForFormat(*term, "#{cursor_y}", "13")) << term->Format("#{cursor_y}");
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3);
}

// A TERM the terminfo database does not have is drawn as xterm-256color, with a note;
// NO_COLOR draws without colours, the selection in reverse video.
TEST_F(PickTest, UnknownTermFallsBackAndNoColorDrawsWithoutColours) {
    struct Case {
        const char* name;
        const char* environment;
        bool colours;
        const char* note;  // on standard error once the screen has gone, or nullptr
    };
    const Case cases[] = {
        {"unknown TERM", "TERM=brantel-test-terminal", true,
         "brantel: pick: TERM 'brantel-test-terminal' is not in the terminfo database"},
        {"NO_COLOR", "NO_COLOR=1", false, nullptr},
        {"NO_COLOR empty", "NO_COLOR=", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        auto term = Run(std::string(c.environment) + " " +
                        Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"}));
        ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
        term->Keys({"Down"});
        EXPECT_TRUE(term->WaitFor("(byte 16)")) << term->Screen();
        // The row drawn in reverse video, the selection without colours.
        const auto reversedRow = [](const std::string& escaped) {
            std::istringstream rows(escaped);
            for (std::string row; std::getline(rows, row);) {
                if ((Contains(row, "\x1b[7m") || Contains(row, ";7m")) &&
                    Contains(row, "DDR2 128MB 400MHz x16")) {
                    return true;
                }
            }
            return false;
        };
        // The screen once the Down is drawn: in colours the selected row, else (or if the
        // colours are missing) the row in reverse video.
        std::string escaped;
        for (int i = 0; i < 300; ++i) {
            escaped = term->Screen(true);
            if (Contains(SelectedRow(escaped), "DDR2 128MB 400MHz x16") || reversedRow(escaped)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_EQ(HasColour(escaped), c.colours) << escaped;
        if (!c.colours) {
            EXPECT_TRUE(reversedRow(escaped)) << escaped;
        }
        term->Keys({"q"});
        EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
        if (c.note != nullptr) {
            EXPECT_TRUE(Contains(term->History(), c.note)) << term->History();
        }
    }
}

// o judges a file as use does: what use refuses is refused under the prompt and the
// remembered file is kept; what use warns of is shown, and the file remembered as use
// would. Messages after the screen name the program once.
TEST_F(PickTest, OpenJudgesAFileAsUseDoes) {
    Remember(dir.File("ddr_config.ini"));
    const std::string remembered = ReadBytes(dir.File("BrantelCfg.ini"));
    dir.Write("two\nlines.ini", iniText);
    dir.Write("blank.ini ", iniText);
    dir.Write("board.cfg", iniText);
    std::string deep = dir.Path().string();
    while (deep.size() < 280) {
        deep += "/folder-with-a-long-name";
        std::filesystem::create_directory(deep);
    }
    std::filesystem::copy_file(dir.File("ddr_config.ini"), deep + "/ddr.ini");
    struct Case {
        const char* name;
        std::string typed;
        bool tab;
        const char* refusal;
    };
    const Case cases[] = {
        {"a line break reached by Tab", "two", true,
         "a path with a line break cannot be remembered"},
        {"a blank at the end", "blank.ini ", false, "so it cannot be remembered"},
        {"longer than the settings reader takes", deep + "/ddr.ini", false, "bytes long;"},
        {"no such file", "missing.ini", false, "No such file or directory"},
        {"no lower-case ini", "board.cfg", false, "does not contain lower-case \"ini\""},
    };
    auto term = Start({"pick", "--first", "u-boot.bin"}, 100, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeysUntil(*term, {"o"}, "Tab completes");
        term->Type(c.typed);
        if (c.tab) {
            term->Keys({"Tab"});
        }
        KeysUntil(*term, {"Enter"}, c.refusal);
        EXPECT_FALSE(Contains(term->Screen(), "brantel: ")) << term->Screen();
        term->Keys({"Escape"});
        EXPECT_TRUE(term->WaitFor("Tab completes", false)) << term->Screen();
        EXPECT_TRUE(term->WaitFor("( ) DDR2 128MB 400MHz x16")) << term->Screen();
    }
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")), remembered);

    // A file without a DDR section is loaded and remembered as use remembers it, with its
    // warning.
    dir.Write("other.ini", "[other]\r\nkey=1\r\n");
    std::filesystem::remove(dir.File("exit-code"));
    term = Start({"pick", "--first", "u-boot.bin"}, 100, 30);
    KeysUntil(*term, {"o"}, "Tab completes");
    term->Type("other.ini");
    KeysUntil(*term, {"Enter"}, "has no DDR_CONFIG_ section");
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("has no DDR_CONFIG_", false)) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_TRUE(Contains(term->History(), "brantel: warning: " + dir.File("other.ini") +
                                              " has no DDR_CONFIG_ section"))
        << term->History();
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              "[BrantelCfgFile]\r\nPath=" + dir.File("other.ini") + "\r\n");

    // A remembered file that cannot be read: its message, once with the program's name.
    std::filesystem::remove(dir.File("exit-code"));
    Remember(dir.File("gone.ini"));
    term = Start({"pick", "--first", "u-boot.bin"});
    EXPECT_TRUE(term->WaitFor("gone.ini")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("(cannot be read)")) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_TRUE(Contains(term->History(), "brantel: " + dir.File("gone.ini"))) << term->History();
    EXPECT_FALSE(Contains(term->History(), "brantel: brantel:")) << term->History();
}

// On a small terminal (20 x 8) the target lines keep the file names, and the keys and a
// message box scroll, with a mark where more follows.
TEST_F(PickTest, SmallTerminalKeepsNamesAndScrollsItsBoxes) {
    auto term = Start(
        {"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second", "spl.bin"}, 20,
        8);
    EXPECT_TRUE(term->WaitFor("First: u-boot.bin")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("Second: spl.bin")) << term->Screen();
    KeysUntil(*term, {"?"}, "Up, Down, Page");
    EXPECT_TRUE(term->WaitFor("\xE2\x86\x93")) << term->Screen();  // ↓
    EXPECT_FALSE(Contains(term->Screen(), "signal N")) << term->Screen();
    KeysUntil(*term, {"End"}, "signal N.");
    EXPECT_TRUE(term->WaitFor("\xE2\x86\x91")) << term->Screen();  // ↑
    EXPECT_TRUE(term->WaitFor("\xE2\x86\x93", false)) << term->Screen();
    KeysUntil(*term, {"Home"}, "Up, Down, Page");
    KeysUntil(*term, {"Down"}, "move the");
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("move the", false)) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
}

// The selection, and with it the radio mark, starts on the entry of DDR_CONFIG_0001,
// wherever it is listed; on the first entry when that set-up has no name.
TEST_F(PickTest, SelectionStartsOnTheFirstRecordWhenItHasAName) {
    struct Case {
        const char* name;
        std::string text;
        const char* marked;
        const char* section;  // what Enter writes
    };
    const Case cases[] = {
        {"listed second", Section(3, "Third", 3) + Section(1, "First", 1),
         "0001 (\xE2\x80\xA2) First", "DDR_CONFIG_0001"},
        {"without a name", Section(1, "", 1) + Section(2, "Second", 2) + Section(4, "Fourth", 4),
         "0002 (\xE2\x80\xA2) Second", "DDR_CONFIG_0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("exit-code"));
        dir.Write("u-boot.bin", uboot);
        dir.Write("marks.ini", c.text);
        auto term = Start({"pick", "--config", "marks.ini", "--first", "u-boot.bin", "--yes"});
        EXPECT_TRUE(term->WaitFor(c.marked)) << term->Screen();
        EXPECT_TRUE(Contains(SelectedRow(term->Screen(true)), c.marked)) << term->Screen();
        term->Keys({"Enter"});
        EXPECT_EQ(term->WaitExit(), 0) << term->Screen();
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")),
                             UbootWith(ExpectedBlock(c.text, c.section))),
                  "");
    }
}

// A press that closes a box is the box's: a double-click whose first press closed the
// keys (or a message) selects the row under it, and writes nothing.
TEST_F(PickTest, ClickThatClosesABoxIsNoPressOfTheList) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second",
                       "spl.bin", "--yes"});
    const auto press = [](int column, int row) {
        const std::string at{static_cast<char>(32 + column), static_cast<char>(32 + row)};
        return "\x1b[M " + at + "\x1b[M#" + at;
    };
    KeysUntil(*term, {"?"}, "these keys");
    // Two presses at once on row 10 of the screen (DDR_CONFIG_0008, under the box).
    term->Bytes(press(10, 10) + press(10, 10));
    EXPECT_TRUE(WaitForSelected(*term, "0008 (\xE2\x80\xA2) DDR3 512MB 1333MHz 2x8"))
        << term->Screen();
    EXPECT_EQ(term->WaitExit(1), std::nullopt) << "a press that closed the box wrote";
    EXPECT_FALSE(Contains(term->Screen(), "these keys")) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
}

// A paste is text, never keys: into the filter with its line breaks dropped (its "y"
// answers nothing, its "q" does not leave), into the file prompt as typed text; keys
// typed before a question appears do not answer it.
TEST_F(PickTest, PastedTextIsTextAndTypeAheadAnswersNoQuestion) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin", "--second",
                       "spl.bin"});
    term->Paste("DDR3 x16\ny\r\nq");
    EXPECT_TRUE(term->WaitFor("Filter: DDR3 x16yq")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("(no name contains the filter)")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("0/12")) << term->Screen();
    EXPECT_EQ(term->WaitExit(1), std::nullopt) << term->Screen();
    // Esc clears the filter; a paste that matches narrows the list.
    KeysUntil(*term, {"Escape"}, "Enter write");
    term->Paste("lpddr");
    EXPECT_TRUE(term->WaitFor("1/12")) << term->Screen();
    EXPECT_TRUE(WaitForSelected(*term, "LPDDR2 128MB 533MHz x32")) << term->Screen();
    KeysUntil(*term, {"Enter"}, "Filter: lpddr  |");

    // Enter and a y in one read: the y came before the question and is dropped.
    term->Bytes("\ry");
    EXPECT_TRUE(term->WaitFor("(y/n)")) << term->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(term->WaitFor("(y/n)")) << term->Screen();
    // A pasted y does not answer it either.
    term->Paste("y");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(term->WaitFor("(y/n)")) << term->Screen();
    term->Keys({"n"});
    EXPECT_TRUE(term->WaitFor("(y/n)", false)) << term->Screen();

    // The file prompt takes a pasted name as text: its line break opens nothing.
    KeysUntil(*term, {"o"}, "Tab completes");
    term->Paste("exam\nple.ini");
    EXPECT_TRUE(term->WaitFor("example.ini")) << term->Screen();
    EXPECT_FALSE(Contains(term->Screen(), "No such file")) << term->Screen();
    KeysUntil(*term, {"Enter"}, "No such file or directory");
    term->Keys({"Escape"});
    EXPECT_TRUE(term->WaitFor("Tab completes", false)) << term->Screen();
    term->Keys({"Escape"});
    EXPECT_TRUE(term->WaitFor("Filter:", false)) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
}

// A 100,000-character paste into the filter is handled at once: the filter costs each
// key the same however long it is.
TEST_F(PickTest, LongPasteIntoTheFilterStaysResponsive) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"});
    term->Paste(std::string(100000, 'x'));
    EXPECT_TRUE(term->WaitFor("Filter: xxxxxxxxxxxxxxxx")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("0/12")) << term->Screen();
    term->Type("y");
    EXPECT_TRUE(term->WaitFor("xxxy")) << term->Screen();
    KeysUntil(*term, {"Escape"}, "12/12");
    term->Keys({"Escape"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
}

// Names and completed file names are shown as list shows them: a bidirectional control
// or a character that shows nothing is escaped, so two names never look alike.
TEST_F(PickTest, NamesAndFileNamesAreEscapedAsListEscapesThem) {
    dir.Write("look.ini", Section(1, "Board A", 1) + Section(2, "Board\xE2\x80\x8B A", 2) +
                              Section(3, "Board \xE2\x80\xAE" "A", 3) +
                              Section(4, "Board \xE2\x81\xA6" "A\xF3\xA0\x80\x81", 4));
    dir.Write("look\xE2\x80\xAE" "a.ini", "");
    dir.Write("look\xE2\x80\x8D" "b.ini", "");
    auto term = Start({"pick", "--config", "look.ini", "--first", "u-boot.bin"});
    for (const char* row : {"0001 (\xE2\x80\xA2) Board A", "0002 ( ) Board\\u{200B} A",
                            "0003 ( ) Board \\u{202E}A", "0004 ( ) Board \\u{2066}A\\u{E0001}"}) {
        EXPECT_TRUE(term->WaitFor(row)) << row << "\n" << term->Screen();
    }
    const testing_support::RunResult list = Brantel({"list", "--config", "look.ini"});
    for (const char* name : {"Board\\u{200B} A", "Board \\u{202E}A"}) {
        EXPECT_TRUE(Contains(list.out, name)) << list.out;
    }
    KeysUntil(*term, {"o"}, "Tab completes");
    term->Type("look");
    KeysUntil(*term, {"Tab"}, "look.ini");
    EXPECT_TRUE(term->WaitFor("look\\u{202E}a.ini")) << term->Screen();
    EXPECT_TRUE(term->WaitFor("look\\u{200D}b.ini")) << term->Screen();
    EXPECT_FALSE(Contains(term->Screen(), "\xE2\x80\xAE")) << term->Screen();
    term->Keys({"Escape"});
    EXPECT_TRUE(term->WaitFor("Tab completes", false)) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
}

// The cause of a write error is said in words, as write says it ("File too large", not
// "system error 27"): a target beyond the file size limit of ulimit -f.
TEST_F(PickTest, WriteErrorsSayTheirCauseInWords) {
    ASSERT_GT(spl.size(), 4096u);
    auto term = Run("ulimit -f 2; " + Command({"pick", "--config", "ddr_config.ini", "--second",
                                                "spl.bin", "--yes"}),
                    100, 30);
    ASSERT_TRUE(term->WaitFor("Enter write")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("(File too large)")) << term->Screen();
    EXPECT_FALSE(Contains(term->Screen(), "system error")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("spl.bin (byte 3840): not written")) << term->Screen();
    term->Keys({"Enter"});
    EXPECT_TRUE(term->WaitFor("Enter write")) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 1) << term->Screen();
    EXPECT_TRUE(Contains(term->History(), "(File too large)")) << term->History();
    EXPECT_FALSE(Contains(term->History(), "system error")) << term->History();
    EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), spl), "");
}

// A terminal that goes away while the targets are written: both are written, and the
// exit code says so (0), though the line that says it could not be printed; with the
// hangup caught as usual and with SIGHUP ignored.
TEST_F(PickTest, ExitCodeAfterTheTerminalWentAwayDuringTheWriteSaysWhatWasWritten) {
#ifndef BRANTEL_FAULT_SHIM
    GTEST_SKIP() << "needs the fault shim (not built with the sanitizers)";
#else
    for (const bool ignoreHangup : {false, true}) {
        SCOPED_TRACE(ignoreHangup ? "SIGHUP ignored" : "SIGHUP");
        std::filesystem::remove(dir.File("code"));
        dir.Write("u-boot.bin", uboot);
        dir.Write("spl.bin", spl);
        const std::string mark = dir.File("fsync-reached");
        // The write of the second target waits at its flush until the mark is removed.
        // The shell outlives the hangup to write the code: a trap of its own, which
        // pick does not inherit, or the hangup ignored, which it does.
        auto term = Run(std::string(ignoreHangup ? "trap '' HUP; " : "trap : HUP; ") + "LD_PRELOAD=" +
                        TmuxTerminal::Quote(BRANTEL_FAULT_SHIM) +
                        " BRANTEL_FAULT=fsync:wait:spl.bin BRANTEL_FAULT_MARK=" +
                        TmuxTerminal::Quote(mark) + " " +
                        Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin",
                                 "--second", "spl.bin", "--yes"}) +
                        "; echo $? > code");
        ASSERT_TRUE(term->WaitFor("Enter write")) << term->Screen();
        term->Keys({"Down", "Enter"});
        ASSERT_TRUE(WaitForFile(mark)) << term->Screen();
        term->KillServer();
        std::filesystem::remove(mark);
        EXPECT_EQ(WaitForFile(dir.File("code")), "0");
        const std::string block = ExpectedBlock(iniText, "DDR_CONFIG_0002");
        EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), UbootWith(block)), "");
        EXPECT_EQ(Difference(ReadBytes(dir.File("spl.bin")), SplWith(block)), "");
    }
#endif
}

// Escape clears a kept filter before it leaves; the bytes of an arrow key that arrive
// apart, as over a slow link, are still the arrow; ESCDELAY sets how long pick waits.
TEST_F(PickTest, EscapeClearsTheFilterFirstAndWaitsForTheRestOfAKey) {
    auto term = Start({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"});
    term->Keys({"/"});
    term->Type("ddr3l");
    KeysUntil(*term, {"Enter"}, "Filter: ddr3l  |");
    KeysUntil(*term, {"Escape"}, "12/12");
    EXPECT_FALSE(Contains(term->Screen(), "Filter:")) << term->Screen();
    EXPECT_EQ(term->WaitExit(1), std::nullopt) << "Escape with a filter left pick";
    // The selection stayed on the first entry the filter showed. Down as ESC, then [B
    // 200 ms later.
    EXPECT_TRUE(WaitForSelected(*term, "0009 (\xE2\x80\xA2) DDR3L 256MB")) << term->Screen();
    term->Bytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    term->Bytes("[B");
    EXPECT_TRUE(WaitForSelected(*term, "0010 (\xE2\x80\xA2) DDR3L 512MB 1066MHz x16"))
        << term->Screen();
    EXPECT_EQ(term->WaitExit(1), std::nullopt) << "a slow arrow key left pick";
    term->Keys({"Escape"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();

    // With ESCDELAY=20 the same gap makes the Escape a key of its own: pick leaves.
    std::filesystem::remove(dir.File("exit-code"));
    term = Run("ESCDELAY=20 " + Command({"pick", "--config", "ddr_config.ini"}));
    ASSERT_TRUE(term->WaitFor("Enter write")) << term->Screen();
    term->Bytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    term->Bytes("[B");
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
}

// Under a locale of another character set (GBK) pick would draw UTF-8 and drop the key
// bytes of that set: it refuses before it draws, saying why (exit 2). Under the plain
// ASCII of the C locale it draws UTF-8 and says so once the screen has gone.
TEST_F(PickTest, LocaleThatIsNotUtf8IsRefusedOrNoted) {
    const std::string locales = dir.File("locales");
    std::filesystem::create_directory(locales);
    const testing_support::RunResult made = testing_support::RunProgram(
        {"/bin/sh", "-c", "exec localedef \"$@\"", "localedef", "-i", "zh_CN", "-f", "GBK", locales + "/zh_CN.GBK"}, dir.Path().string(),
        std::string(), 60);
    ASSERT_TRUE(std::filesystem::exists(locales + "/zh_CN.GBK")) << made.err;
    auto term = Run("LOCPATH=" + TmuxTerminal::Quote(locales) + " LC_ALL=zh_CN.GBK " +
                    Command({"pick", "--config", "ddr_config.ini", "--first", "u-boot.bin"}));
    EXPECT_EQ(term->WaitExit(), 2) << term->Screen();
    EXPECT_TRUE(Contains(term->History(), "the locale's character set is GBK")) << term->History();
    EXPECT_TRUE(Contains(term->History(), "LC_ALL=C.UTF-8")) << term->History();
    EXPECT_FALSE(Contains(term->History(), kRoot)) << term->History();

    std::filesystem::remove(dir.File("exit-code"));
    term = Run("LC_ALL=C " + Command({"pick", "--config", "ddr_config.ini"}));
    ASSERT_TRUE(term->WaitFor(kRoot)) << term->Screen();
    term->Keys({"q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
    // The note as one line (the terminal wraps it at its width).
    std::string history = term->History();
    std::erase(history, '\n');
    EXPECT_TRUE(Contains(history, "brantel: pick: the locale's character set is "
                                  "ANSI_X3.4-1968; the screen was drawn in UTF-8"))
        << history;
    EXPECT_EQ(Difference(ReadBytes(dir.File("u-boot.bin")), uboot), "");
}

// The keys box lists every key pick reacts to.
TEST_F(PickTest, KeysBoxListsEveryKey) {
    auto term = Start({"pick", "--config", "ddr_config.ini"}, 100, 30);
    KeysUntil(*term, {"?"}, "these keys");
    for (const char* key : {"Page Up", "Home", "j, k, g, G", "Ctrl-N, Ctrl-P", "Backspace",
                            "Ctrl-U", "Esc", "Ctrl-C", "Ctrl-Z", "wheel", "pasted", "Tab",
                            "entries shown/all", "128+N"}) {
        EXPECT_TRUE(Contains(term->Screen(), key)) << key << "\n" << term->Screen();
    }
    term->Keys({"Enter", "q"});
    EXPECT_EQ(term->WaitExit(), 3) << term->Screen();
}

}  // namespace
