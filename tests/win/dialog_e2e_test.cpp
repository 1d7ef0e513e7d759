// Brantel.exe end to end, as a user runs it: a copy of the program in a temporary folder
// with its tool settings file, a DDR file and two target files; real clicks and keys
// through the X server; message boxes answered by a watcher; target bytes, the settings
// file and exit codes checked afterwards.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "brantel_run.h"
#include "testfiles.h"
#include "version.h"

using testing_support::BrantelRun;
using testing_support::ReadBytes;
using testing_support::RemoteTree;
using testing_support::TempDir;

namespace {

constexpr char kCaptionStart[] = "DDR Quillon";
constexpr char kRoot[] = "DDR \xC6\xF7\xBC\xFE\xC1\xD0\xB1\xED";

// Three set-ups; DDR_MODE tells their blocks apart, DDR_DDRC_SIZE holds the number.
constexpr char kDdrFile[] =
    "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=0x101\r\nDDR_DDRC_SIZE=1\r\n"
    "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 256MB\r\nDDR_MODE=0x202\r\nDDR_DDRC_SIZE=2\r\n"
    "[DDR_CONFIG_0004]\r\nDDR_NAME=DDR3 512MB\r\nDDR_MODE=0x404\r\nDDR_DDRC_SIZE=4\r\n";

std::string BlockOf(unsigned mode, unsigned number) {
    std::string block(64, '\0');
    for (int b = 0; b < 4; ++b) {
        block[b] = static_cast<char>((mode >> (8 * b)) & 0xFF);
        block[60 + b] = static_cast<char>((number >> (8 * b)) & 0xFF);
    }
    return block;
}

std::string Patched(std::string original, std::size_t offset, const std::string& block) {
    if (original.size() < offset + block.size())
        original.resize(offset + block.size(), '\0');
    return original.replace(offset, block.size(), block);
}

std::vector<std::string> Texts(const std::vector<RemoteTree::Item>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text);
    return texts;
}

// The cursor shapes the X server shows, recorded by xcursor_watch.py from Go() to Stop():
// what the user sees, which under Wine need not be what GetCursor() says.
class ScreenCursorWatch {
public:
    ScreenCursorWatch()
        : m_base("/tmp/brantel-cursor-" + std::to_string(::GetCurrentProcessId())),
          m_started(testing_support::RunX("(/usr/bin/python3 " XCURSOR_WATCH " " + m_base +
                                          ".log " + m_base + ".go " + m_base + ".stop &)")) {}
    ~ScreenCursorWatch() {
        Touch(".stop");
        for (const char* suffix : {".log", ".go", ".stop"})
            ::DeleteFileA(testing_support::WinePath(m_base + suffix).c_str());
    }
    ScreenCursorWatch(const ScreenCursorWatch&) = delete;
    ScreenCursorWatch& operator=(const ScreenCursorWatch&) = delete;

    bool Started() const { return m_started; }
    void Go() { Touch(".go"); }
    // The shapes shown since Go(), "width height xhot yhot" each, in order.
    std::vector<std::string> Stop() {
        Touch(".stop");
        const std::string log = testing_support::WinePath(m_base + ".log");
        for (int i = 0; i < 250 && ::GetFileAttributesA(log.c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            ::Sleep(20);
        std::vector<std::string> shapes;
        std::string text = ReadBytes(log), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
            } else if (!line.empty()) {
                shapes.push_back(line);
                line.clear();
            }
        }
        return shapes;
    }

private:
    void Touch(const char* suffix) const {
        const HANDLE file = ::CreateFileA(testing_support::WinePath(m_base + suffix).c_str(),
                                          GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
    }

    std::string m_base;
    bool m_started;
};

class BrantelExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_exe = m_dir.File("Brantel.exe");
        ASSERT_TRUE(
            ::CopyFileA(testing_support::WinePath(BRANTEL_EXE).c_str(), m_exe.c_str(), FALSE));
        m_ddr = m_dir.Write("ddr_config.ini", kDdrFile);
        m_settings = m_dir.File("BrantelCfg.ini");
        m_first = m_dir.Write("u-boot.bin", testing_support::PatternBytes(300, 1));
        m_second = m_dir.Write("spl.bin", testing_support::PatternBytes(200, 2));
        m_original1 = ReadBytes(m_first);
        m_original2 = ReadBytes(m_second);
    }
    void Remember(const std::string& path) {
        m_dir.Write("BrantelCfg.ini", "[BrantelCfgFile]\r\nPath=" + path + "\r\n");
    }
    std::string Dir() const { return m_dir.Path().string(); }

    TempDir m_dir;
    std::string m_exe, m_ddr, m_settings, m_first, m_second, m_original1, m_original2;
};

TEST_F(BrantelExeTest, BatchRunsWriteSilentlyAndReportFailures) {
    struct Case {
        const char* commandLine;
        int exitCode;
        std::vector<std::string> boxes;
        std::string first, second;  // "": unchanged
        bool dialog;                // the main dialog opens (no batch)
        bool fileError = false;     // one report with a stop icon naming the first target
    } cases[] = {
        {"u-boot.bin,spl.bin,DDR_CONFIG_0002,", 0, {}, BlockOf(0x202, 2), BlockOf(0x202, 2), false},
        {",spl.bin,DDR_CONFIG_0004,", 0, {}, "", BlockOf(0x404, 4), false},
        {"u-boot.bin,,DDR_CONFIG_0200,", 0, {}, std::string(64, '\0'), "", false},
        {",,DDR_CONFIG_0002,", 1, {"File is  not found.\n"}, "", "", false},
        {"missing.bin,spl.bin,DDR_CONFIG_0001,",
         1,
         {"Could not open file.\n"},
         "",
         BlockOf(0x101, 1),
         false},
        {"u-boot.bin,spl.bin,ddr_config_0002,", 0, {}, "", "", true},
        // A write that fails on an opened file ends the run: the second target is not tried.
        {"Z:\\dev\\full,spl.bin,DDR_CONFIG_0001,", 1, {}, "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Remember(m_ddr);
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
        BrantelRun run(m_exe, Dir(), c.commandLine);
        ASSERT_TRUE(run.Started());
        if (c.dialog) {
            const HWND dlg = run.WaitForDialog(kCaptionStart);
            ASSERT_NE(dlg, nullptr);
            ::PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        }
        EXPECT_EQ(run.Wait(), c.exitCode);
        std::vector<std::string> texts;
        const auto boxes = run.Boxes();
        for (const auto& box : boxes) {
            EXPECT_EQ(box.caption, "Brantel");
            EXPECT_EQ(box.icon, c.fileError);
            texts.push_back(box.text);
        }
        if (c.fileError) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find("Z:\\dev\\full"), std::string::npos) << texts[0];
            EXPECT_NE(texts[0].find("full while writing"), std::string::npos) << texts[0];
        } else {
            EXPECT_EQ(texts, c.boxes);
        }
        if (!c.dialog) {
            EXPECT_TRUE(run.DialogCaptions().empty()) << "a batch run never shows its dialog";
        }
        EXPECT_TRUE(ReadBytes(m_first) ==
                    (c.first.empty() ? m_original1 : Patched(m_original1, 16, c.first)));
        EXPECT_TRUE(ReadBytes(m_second) ==
                    (c.second.empty() ? m_original2 : Patched(m_original2, 3840, c.second)));
        EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.bin")));
    }
}

TEST_F(BrantelExeTest, VersionBlockCarriesTheProductVersion) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(m_exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(::GetFileVersionInfoA(m_exe.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(BRANTEL_VERSION_MAJOR << 16 | BRANTEL_VERSION_MINOR));
    char* text = nullptr;
    ASSERT_TRUE(::VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                                 reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, BRANTEL_VERSION_STRING);
}

TEST_F(BrantelExeTest, ChooseAFileThenWriteWithAClickAndEnterOnTheNextRun) {
    // First run: no tool settings file. "..." chooses the DDR file; Cancel ends the run.
    {
        BrantelRun run(m_exe, Dir(), "");
        const HWND dlg = run.WaitForDialog(kCaptionStart);
        ASSERT_NE(dlg, nullptr);
        RemoteTree tree(run.Process(), ::GetDlgItem(dlg, 1000));
        const auto roots = tree.Children(TVI_ROOT);
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(roots[0].text, kRoot);
        EXPECT_EQ(roots[0].image, 9);
        EXPECT_TRUE(tree.Children(roots[0].handle).empty());
        EXPECT_EQ(testing_support::TextOf(::GetDlgItem(dlg, 1007)), "");

        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, 1006))));
        const HWND open = run.WaitForDialog("Open", 20000);
        ASSERT_NE(open, nullptr);
        HWND name = ::GetDlgItem(open, cmb13);
        if (name == nullptr)
            name = ::GetDlgItem(open, edt1);
        ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_ddr.c_str()));
        // The pointer rests over the list, where the file dialog stood, as a user's would.
        // The screen's cursor is watched from the moment the file dialog is gone (the load
        // begins) until a while after the list is filled.
        ScreenCursorWatch cursor;
        ASSERT_TRUE(cursor.Started());
        const POINT overList = testing_support::CentreOf(::GetDlgItem(dlg, 1000));
        ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool mousemove " +
                                          std::to_string(overList.x) + " " +
                                          std::to_string(overList.y)));
        ::PostMessageA(open, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 2000 && ::IsWindow(open); ++i) ::Sleep(5);
        ASSERT_FALSE(::IsWindow(open));
        cursor.Go();
        for (int i = 0; i < 500 && tree.Children(roots[0].handle).size() < 3; ++i) ::Sleep(20);
        ::Sleep(500);
        const std::vector<std::string> shapes = cursor.Stop();
        // The last shape is the dialog's own cursor, back after the fill; during the load
        // the screen showed another one (a 1x1 shape is the blank one between two cursors).
        ASSERT_FALSE(shapes.empty());
        const bool busyShown = std::any_of(shapes.begin(), shapes.end(), [&](const std::string& s) {
            return s != shapes.back() && s.rfind("1 1 ", 0) != 0;
        });
        std::string seen;
        for (const auto& s : shapes) seen += "[" + s + "] ";
        EXPECT_TRUE(busyShown) << "the screen showed no busy cursor during the load: " << seen;
        const auto entries = tree.Children(tree.Children(TVI_ROOT).at(0).handle);
        EXPECT_EQ(Texts(entries),
                  (std::vector<std::string>{"DDR2 64MB", "DDR3 256MB", "DDR3 512MB"}));
        EXPECT_EQ(testing_support::TextOf(::GetDlgItem(dlg, 1007)), m_ddr);

        ASSERT_TRUE(
            testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, IDCANCEL))));
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(run.Boxes().empty());
    }
    char remembered[600] = {};
    ::GetPrivateProfileStringA("BrantelCfgFile", "Path", "", remembered, sizeof remembered,
                               m_settings.c_str());
    EXPECT_EQ(remembered, m_ddr);

    // Second run: the remembered file is listed; the About box comes and goes; a click on
    // the third entry and Enter write it into both targets and end the run.
    BrantelRun run(m_exe, Dir(), "u-boot.bin,spl.bin,");
    const HWND dlg = run.WaitForDialog(kCaptionStart);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(testing_support::TextOf(::GetDlgItem(dlg, 1007)), m_ddr);
    RemoteTree tree(run.Process(), ::GetDlgItem(dlg, 1000));
    const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
    const auto entries = tree.Children(root);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].image, 3) << "record 0 is the checked radio";
    EXPECT_EQ(entries[2].image, 2);

    ::PostMessageA(dlg, WM_SYSCOMMAND, 0x0010, 0);
    const HWND about = run.WaitForDialog("About Brantel", 20000);
    ASSERT_NE(about, nullptr);
    std::vector<std::string> aboutTexts;
    for (HWND c = ::GetWindow(about, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        aboutTexts.push_back(testing_support::TextOf(c));
    }
    EXPECT_NE(std::find(aboutTexts.begin(), aboutTexts.end(), "Brantel Version 1.0"),
              aboutTexts.end());
    ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(about, IDOK))));
    for (int i = 0; i < 500 && ::IsWindow(about); ++i) ::Sleep(20);
    EXPECT_FALSE(::IsWindow(about));

    ASSERT_TRUE(testing_support::ClickAt(tree.LabelCentre(entries[2].handle)));
    for (int i = 0; i < 250 && tree.Get(entries[2].handle).image != 3; ++i) ::Sleep(20);
    EXPECT_EQ(tree.Get(entries[2].handle).image, 3) << "the click checks the radio";
    EXPECT_EQ(tree.Get(entries[0].handle).image, 2);
    ASSERT_TRUE(testing_support::PressKey("Return"));
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Boxes().empty());
    EXPECT_TRUE(ReadBytes(m_first) == Patched(m_original1, 16, BlockOf(0x404, 4)));
    EXPECT_TRUE(ReadBytes(m_second) == Patched(m_original2, 3840, BlockOf(0x404, 4)));
    ::GetPrivateProfileStringA("BrantelCfgFile", "Path", "", remembered, sizeof remembered,
                               m_settings.c_str());
    EXPECT_EQ(remembered, m_ddr);
}

// A click in an entry's indentation or right of its label checks its radio; what OK
// then writes is that entry, also when another entry was selected before.
TEST_F(BrantelExeTest, TheEntryAClickAnywhereOnItsRowChecksIsTheOneOkWrites) {
    struct Case {
        const char* where;
        UINT flag;
        std::size_t entry;
        std::string block;
    } cases[] = {
        {"indentation", TVHT_ONITEMINDENT, 2, BlockOf(0x404, 4)},
        {"right of the label", TVHT_ONITEMRIGHT, 1, BlockOf(0x202, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Remember(m_ddr);
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
        BrantelRun run(m_exe, Dir(), "u-boot.bin,spl.bin,");
        const HWND dlg = run.WaitForDialog(kCaptionStart);
        ASSERT_NE(dlg, nullptr);
        RemoteTree tree(run.Process(), ::GetDlgItem(dlg, 1000));
        const auto entries = tree.Children(tree.Next(nullptr, TVGN_ROOT));
        ASSERT_EQ(entries.size(), 3u);
        // The first entry is selected (a click on its label), the check is then moved.
        ASSERT_TRUE(testing_support::ClickAt(tree.LabelCentre(entries[0].handle)));
        for (int i = 0; i < 250 && tree.Next(nullptr, TVGN_CARET) != entries[0].handle; ++i)
            ::Sleep(20);
        ASSERT_EQ(tree.Next(nullptr, TVGN_CARET), entries[0].handle);
        const POINT point = tree.PointOn(entries[c.entry].handle, c.flag);
        ASSERT_NE(point.x, -1);
        ASSERT_TRUE(testing_support::ClickAt(point));
        for (int i = 0; i < 250 && tree.Get(entries[c.entry].handle).image != 3; ++i) ::Sleep(20);
        EXPECT_EQ(tree.Get(entries[c.entry].handle).image, 3) << "the click checks the radio";
        EXPECT_EQ(tree.Get(entries[0].handle).image, 2);
        EXPECT_EQ(tree.Next(nullptr, TVGN_CARET), entries[c.entry].handle);
        ASSERT_TRUE(testing_support::PressKey("Return"));
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(run.Boxes().empty());
        EXPECT_TRUE(ReadBytes(m_first) == Patched(m_original1, 16, c.block));
        EXPECT_TRUE(ReadBytes(m_second) == Patched(m_original2, 3840, c.block));
    }
}

}  // namespace
