// Brantel.exe in batch mode, run as a user's script runs it: a copy of the executable
// in a temporary folder with its BrantelCfg.ini, a DDR file and two images; its message
// boxes are answered by boxwatch, which reports caption and text.
#include <windows.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testfiles.h"

using testing_support::PatternBytes;
using testing_support::ReadBytes;

namespace {

// A Linux path of the build tree as Wine sees it.
std::string WinePath(std::string path) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    // Wine maps drive Z: to the Unix root by default, so /tmp/a becomes Z:\tmp\a.
    return "Z:" + path;
}

struct Box {
    std::string caption, text;
    bool operator==(const Box&) const = default;
};

// Lets a failed comparison of boxes print their caption and text.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.caption << ", " << b.text << "}";
}

struct RunOutcome {
    // Kept when the program cannot be started, so a test expecting 0 or 1 fails.
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<Box> boxes;
};

// Reverses the escaping boxwatch applies to its output. Going left to right, a backslash is
// consumed together with the character after it, so an escaped backslash followed by n stays a
// backslash and an n and does not turn into a line feed. A lone backslash at the end is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Starts a process and returns its handle, which the caller must close, or null on failure. A
// non-null `out` becomes the child's standard output and must be inheritable; handle inheritance
// is turned on just for that case.
HANDLE Start(const std::string& commandLine, const std::string& cwd, HANDLE out,
             DWORD* pid = nullptr) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (out != nullptr) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION pi{};
    // CreateProcessA takes a writable buffer, hence the copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, out != nullptr, 0, nullptr,
                        cwd.c_str(), &si, &pi)) {
        return nullptr;
    }
    CloseHandle(pi.hThread);
    if (pid != nullptr)
        *pid = pi.dwProcessId;
    return pi.hProcess;
}

const char kDdr[] =
    "[DDR_CONFIG_0003]\r\nDDR_NAME=Three\r\nDDR_MODE=258\r\nDDR_DDRC_SIZE=0x08000000\r\n";

class BatchExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = dir.File("Brantel.exe");
        // A failure here is fatal and keeps the test body from running without its executable.
        ASSERT_TRUE(CopyFileA(WinePath(BRANTEL_EXE).c_str(), exe.c_str(), FALSE));
        const std::string ddr = dir.Write("ddr.ini", kDdr);
        dir.Write("BrantelCfg.ini", "[BrantelCfgFile]\r\nPath=" + ddr + "\r\n");
        dir.Write("a.bin", image1);
        dir.Write("b.bin", image2);
    }

    // Runs Brantel.exe with `args` in the folder and answers its boxes.
    RunOutcome Brantel(const std::string& args) {
        RunOutcome run;
        DWORD pid = 0;
        HANDLE brantel = Start("\"" + exe + "\" " + args, dir.Path().string(), nullptr, &pid);
        EXPECT_NE(brantel, nullptr) << GetLastError();
        if (brantel == nullptr)
            return run;

        // Makes the report handle inheritable; otherwise boxwatch could not write to it.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        const std::string report = dir.File("boxes.txt");
        HANDLE out = CreateFileA(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // Must start before the wait below: a message box holds up the program until it is
        // answered, so without the watcher that wait would run into its timeout.
        HANDLE watcher = Start("\"" + WinePath(BOXWATCH_EXE) + "\" " + std::to_string(pid),
                               dir.Path().string(), out);
        CloseHandle(out);
        EXPECT_NE(watcher, nullptr) << GetLastError();

        EXPECT_EQ(WaitForSingleObject(brantel, 60000), WAIT_OBJECT_0);
        GetExitCodeProcess(brantel, &run.exitCode);
        CloseHandle(brantel);
        if (watcher != nullptr) {
            // boxwatch ends after the watched process does. Waiting for it ensures that the report
            // is complete before it is read.
            EXPECT_EQ(WaitForSingleObject(watcher, 60000), WAIT_OBJECT_0);
            // Starts at 1 so that a failed query counts as a failure.
            DWORD code = 1;
            GetExitCodeProcess(watcher, &code);
            EXPECT_EQ(code, 0u) << "boxwatch";
            CloseHandle(watcher);
        }
        std::istringstream lines(ReadBytes(report));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();  // text-mode output
            // boxwatch writes caption, tab, text. The line breaks inside a text are escaped, so
            // one line is one box.
            const std::size_t tab = line.find('\t');
            run.boxes.push_back({line.substr(0, tab), Unescape(line.substr(tab + 1))});
        }
        return run;
    }

    testing_support::TempDir dir;
    std::string exe;
    const std::string image1 = PatternBytes(4096, 1), image2 = PatternBytes(8192, 2);
    // The section of kDdr as 16 little-endian words of 4 bytes. DDR_MODE=258 is 0x102, stored
    // first as 02 01 00 00; DDR_DDRC_SIZE has index 15 and so lies at byte 60, as 00 00 00 08. The
    // 56 bytes between are registers the section does not set, written as zero. The explicit
    // lengths keep the NUL bytes.
    const std::string block =
        std::string("\x02\x01\0\0", 4) + std::string(56, '\0') + std::string("\0\0\0\x08", 4);
};

TEST_F(BatchExeTest, WritesTheSectionIntoBothTargetsAndEndsWithZero) {
    const RunOutcome run = Brantel("a.bin,b.bin,DDR_CONFIG_0003,");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.boxes, std::vector<Box>{});
    std::string want1 = image1, want2 = image2;
    // The block lands at offset 16 of the first image and 3840 of the second. Replacing 64 bytes
    // by 64 keeps the size, and comparing whole files shows that nothing else changed.
    want1.replace(16, 64, block);
    want2.replace(3840, 64, block);
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), want1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), want2);
    // A batch run ends before the settings would be saved.
    EXPECT_EQ(ReadBytes(dir.File("BrantelCfg.ini")),
              "[BrantelCfgFile]\r\nPath=" + dir.File("ddr.ini") + "\r\n");
}

TEST_F(BatchExeTest, BothNamesEmptyIsReportedAndEndsWithOne) {
    const RunOutcome run = Brantel(",,DDR_CONFIG_0003,");
    EXPECT_EQ(run.exitCode, 1u);
    // The text is compared exactly, including the two spaces. The outer parentheses keep the macro
    // from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(run.boxes, (std::vector<Box>{{"Brantel", "File is  not found.\n"}}));
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), image1);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), image2);
}

TEST_F(BatchExeTest, MissingFirstTargetIsReportedAndTheSecondStillWritten) {
    const RunOutcome run = Brantel("missing.bin,b.bin,DDR_CONFIG_0003,");
    EXPECT_EQ(run.exitCode, 1u);
    // The box names the file and the cause, then what each named file now holds.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Brantel");
    EXPECT_EQ(run.boxes[0].text.rfind("Could not open file.\n\nmissing.bin: ", 0), 0u) << run.boxes[0].text;
    const std::string end = "\n\nmissing.bin (byte 16): not written\nb.bin (byte 3840): written";
    EXPECT_EQ(run.boxes[0].text.substr(run.boxes[0].text.size() - std::min(run.boxes[0].text.size(), end.size())), end);
    std::string want2 = image2;
    want2.replace(3840, 64, block);
    EXPECT_EQ(ReadBytes(dir.File("b.bin")), want2);
    EXPECT_EQ(GetFileAttributesA(dir.File("missing.bin").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(BatchExeTest, BothTargetsMissingShowsTwoBoxes) {
    const RunOutcome run = Brantel("x.bin,y.bin,DDR_CONFIG_0003,");
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].text.rfind("Could not open file.\n\nx.bin: ", 0), 0u) << run.boxes[0].text;
    EXPECT_EQ(run.boxes[1].text.rfind("Could not open file.\n\ny.bin: ", 0), 0u) << run.boxes[1].text;
    EXPECT_NE(run.boxes[1].text.find("\n\nx.bin (byte 16): not written\ny.bin (byte 3840): not written"),
              std::string::npos) << run.boxes[1].text;
}

}  // namespace
