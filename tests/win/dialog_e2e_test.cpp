// Brantel.exe end to end, as a user runs it: a copy of the program in a temporary folder
// with its tool settings file, a DDR file and two target files; real clicks and keys
// through the X server; message boxes answered by a watcher; target bytes, the settings
// file and exit codes checked afterwards.
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <map>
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
        {"u-boot.bin,,DDR_CONFIG_0001,", 0, {}, BlockOf(0x101, 1), "", false},
        {",,DDR_CONFIG_0002,", 1, {"File is  not found.\n"}, "", "", false},
        // The box names the file and the cause, and what each named file now holds.
        {"missing.bin,spl.bin,DDR_CONFIG_0001,",
         1,
         {"Could not open file.\n\nmissing.bin: "},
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
            ASSERT_EQ(texts.size(), c.boxes.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                EXPECT_EQ(texts[i].rfind(c.boxes[i], 0), 0u) << texts[i];
            }
            if (!c.second.empty() && !texts.empty()) {
                const std::string end = "\nmissing.bin (byte 16): not written\nspl.bin (byte 3840): written";
                EXPECT_EQ(texts.back().substr(texts.back().size() - std::min(texts.back().size(), end.size())), end);
            }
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
        ::PostMessageA(open, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 2000 && ::IsWindow(open); ++i) ::Sleep(5);
        ASSERT_FALSE(::IsWindow(open));
        for (int i = 0; i < 500 && tree.Children(roots[0].handle).size() < 3; ++i) ::Sleep(20);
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

// --- A list longer than the window -----------------------------------------------------

constexpr char kNoDdr[] = "You have not selected one ddr, please select one.\n";

// `count` set-ups named "<prefix> NNN" in the sections 1 to count, DDR_MODE `mode` + n and
// DDR_DDRC_SIZE n; with `firstNamed` false the first section has no name.
std::string NumberedDdrFile(const char* prefix, int count, unsigned mode, bool firstNamed = true) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        char section[160];
        std::snprintf(section, sizeof section, "[DDR_CONFIG_%04d]\r\n", n);
        text += section;
        if (n > 1 || firstNamed) {
            std::snprintf(section, sizeof section, "DDR_NAME=%s %03d\r\n", prefix, n);
            text += section;
        }
        text += "DDR_MODE=" + std::to_string(mode + static_cast<unsigned>(n)) +
                "\r\nDDR_DDRC_SIZE=" + std::to_string(n) + "\r\n";
    }
    return text;
}

// A DDR file of 256 set-ups behind `others` other sections (defined below).
std::string LargeDdrFile(int others);

// The block an entry of NumberedDdrFile writes, from the number in its text.
std::string BlockOfEntry(const std::string& text, unsigned mode) {
    const unsigned n = static_cast<unsigned>(std::stoul(text.substr(text.rfind(' ') + 1)));
    return BlockOf(mode + n, n);
}

// Every file below a folder, by path, with its bytes.
using Files = std::map<std::string, std::string>;

Files Snapshot(const std::filesystem::path& dir) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadBytes(entry.path().string());
    }
    return files;
}

// The window of `process`'s thread `hWnd` belongs to that has the keyboard focus.
HWND FocusOf(HWND hWnd) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(hWnd, nullptr), &info);
    return info.hwndFocus;
}

// The pixels of a window's client area as the screen shows them, 0x00RRGGBB, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

Pixels Capture(HWND hWnd) {
    RECT client = {};
    ::GetClientRect(hWnd, &client);
    POINT origin = {0, 0};
    ::ClientToScreen(hWnd, &origin);
    Pixels pixels;
    pixels.width = client.right;
    pixels.height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, origin.x, origin.y, SRCCOPY);
    const auto* p = static_cast<const std::uint32_t*>(bits);
    pixels.rgb.assign(p, p + static_cast<std::size_t>(pixels.width) * pixels.height);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

// The rows of a window's client area that show text, counted as bands of pixel rows
// with dark pixels, read from the screen as the user sees it.
int TextBands(HWND hWnd) {
    const Pixels pixels = Capture(hWnd);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < pixels.height; ++y) {
        bool dark = false;
        for (int x = 0; x < pixels.width && !dark; ++x) {
            const std::uint32_t c = pixels.At(x, y);
            dark = ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
        }
        if (dark && !inBand)
            ++bands;
        inBand = dark;
    }
    return bands;
}

// Waits up to `ms` milliseconds for `done`.
template <class Done>
bool WaitFor(Done done, int ms = 2000) {
    for (int i = 0; i < ms / 20; ++i) {
        if (done())
            return true;
        ::Sleep(20);
    }
    return done();
}

// Forty set-ups, more than the tree shows, and targets that hold both blocks' places.
class LongListTest : public BrantelExeTest {
protected:
    static constexpr unsigned kMode = 0x1000;
    static constexpr int kCount = 40;

    void SetUp() override {
        BrantelExeTest::SetUp();
        m_ddr = m_dir.Write("long.ini", NumberedDdrFile("Setup", kCount, kMode));
        m_first = m_dir.Write("u-boot.bin", testing_support::PatternBytes(4096, 1));
        m_second = m_dir.Write("spl.bin", testing_support::PatternBytes(4096, 2));
        m_original1 = ReadBytes(m_first);
        m_original2 = ReadBytes(m_second);
        Remember(m_ddr);
    }

    // Each file as in `before`, but the two targets hold `block` at 16 and 3840 (none:
    // unchanged) and the tool settings file remembers `remembered`.
    void ExpectOnlyTargetsChanged(const Files& before, const std::string& block,
                                  const std::string& remembered) const {
        Files expected = before;
        if (!block.empty()) {
            expected[m_first] = Patched(before.at(m_first), 16, block);
            expected[m_second] = Patched(before.at(m_second), 3840, block);
        }
        Files after = Snapshot(m_dir.Path());
        EXPECT_EQ(after.count(m_settings), 1u);
        char path[600] = {};
        ::GetPrivateProfileStringA("BrantelCfgFile", "Path", "", path, sizeof path,
                                   m_settings.c_str());
        EXPECT_EQ(path, remembered);
        expected.erase(m_settings);
        after.erase(m_settings);
        for (const auto& [name, bytes] : after) {
            const auto it = expected.find(name);
            if (it == expected.end()) {
                ADD_FAILURE() << "new file " << name;
            } else {
                EXPECT_TRUE(bytes == it->second)
                    << name << (name == m_first || name == m_second ? " (a target)" : "");
            }
        }
        for (const auto& [name, bytes] : expected) {
            EXPECT_EQ(after.count(name), 1u) << "file gone: " << name;
        }
    }

    // Brantel.exe started in its folder with both targets named relative to it, and its
    // list of `count` entries filled.
    struct Session {
        Session(const LongListTest& test, std::size_t count)
            : run(test.m_exe, test.Dir(), "u-boot.bin,spl.bin,"),
              dlg(run.WaitForDialog(kCaptionStart)),
              treeWnd(::GetDlgItem(dlg, 1000)),
              tree(run.Process(), treeWnd),
              entries(Entries(tree, count)) {}
        BrantelRun run;
        HWND dlg;
        HWND treeWnd;
        RemoteTree tree;
        std::vector<RemoteTree::Item> entries;
    };

    // Enter gives the write command: the run ends with no message, only the targets
    // changed, holding `block`. The targets are then put back as they were.
    void ExpectEnterWrites(Session& session, const Files& before, const std::string& block,
                           const std::string& remembered) {
        ASSERT_TRUE(testing_support::PressKey("Return"));
        EXPECT_EQ(session.run.Wait(10000), 0);
        EXPECT_TRUE(session.run.Boxes().empty());
        ExpectOnlyTargetsChanged(before, block, remembered);
        m_dir.Write("u-boot.bin", m_original1);
        m_dir.Write("spl.bin", m_original2);
    }

    // Clicks the middle of `item`'s label and waits until it is the caret item.
    static bool ClickLabel(const RemoteTree& tree, HTREEITEM item) {
        return testing_support::ClickAt(tree.LabelCentre(item)) &&
               WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) == item; });
    }

    // The entries under the root, waited for until there are `count` (a load after "..."
    // takes seconds: the file dialog itself takes two to close under Wine).
    static std::vector<RemoteTree::Item> Entries(const RemoteTree& tree, std::size_t count) {
        const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
        WaitFor([&] { return tree.Children(root).size() == count; }, 30000);
        return tree.Children(root);
    }

    // Clicks the vertical scroll bar of the tree below its thumb: the list scrolls down
    // by a page.
    static void PageDownByScrollBar(HWND treeWnd) {
        RECT client = {};
        ::GetClientRect(treeWnd, &client);
        POINT corner = {client.right, client.bottom};
        ::ClientToScreen(treeWnd, &corner);
        const int arrow = ::GetSystemMetrics(SM_CYVSCROLL);
        ASSERT_TRUE(testing_support::ClickAt(
            POINT{corner.x + ::GetSystemMetrics(SM_CXVSCROLL) / 2, corner.y - arrow - 4}));
    }

    // Where the mark and the selection stand: `chosen` is the caret item and the only
    // checked entry.
    static void ExpectChosen(const RemoteTree& tree, HTREEITEM chosen) {
        EXPECT_EQ(tree.Next(nullptr, TVGN_CARET), chosen) << "the selection";
        std::vector<std::string> marked;
        for (const auto& entry : tree.Children(tree.Next(nullptr, TVGN_ROOT))) {
            if (entry.image == 3)
                marked.push_back(entry.text);
        }
        EXPECT_EQ(marked, std::vector<std::string>{tree.Get(chosen).text}) << "the marks";
    }
};

// A click on any part of the first, a middle or the last visible row, with the list at
// its top or a page down, marks and selects that entry, and OK writes it.
TEST_F(LongListTest, ARowClickedAnywhereIsTheEntryMarkedSelectedAndWritten) {
    const struct {
        const char* name;
        UINT flag;
    } zones[] = {{"indentation", TVHT_ONITEMINDENT},
                 {"icon", TVHT_ONITEMICON},
                 {"label", TVHT_ONITEMLABEL},
                 {"right of the label", TVHT_ONITEMRIGHT}};
    const char* rowNames[] = {"first", "middle", "last"};
    for (const bool scrolled : {false, true}) {
        for (int row = 0; row < 3; ++row) {
            for (const auto& zone : zones) {
                SCOPED_TRACE(std::string(scrolled ? "scrolled, " : "") + rowNames[row] +
                             " row, " + zone.name);
                const Files before = Snapshot(m_dir.Path());
                Session session(*this, kCount);
                const RemoteTree& tree = session.tree;
                ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
                const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
                if (scrolled) {
                    PageDownByScrollBar(session.treeWnd);
                    ASSERT_TRUE(WaitFor([&] { return tree.Next(nullptr, TVGN_FIRSTVISIBLE) != root; }));
                }
                std::vector<HTREEITEM> rows = tree.VisibleRows();
                rows.erase(std::remove(rows.begin(), rows.end(), root), rows.end());
                ASSERT_GE(rows.size(), 5u);
                const HTREEITEM target = row == 0   ? rows.front()
                                         : row == 1 ? rows[rows.size() / 2]
                                                    : rows.back();
                const std::string text = tree.Get(target).text;
                const POINT point = tree.PointOn(target, zone.flag);
                ASSERT_NE(point.x, -1);
                ASSERT_TRUE(testing_support::ClickAt(point));
                WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) == target; });
                ::Sleep(200);
                ExpectChosen(tree, target);
                ExpectEnterWrites(session, before, BlockOfEntry(text, kMode), m_ddr);
            }
        }
    }
}

// With the selection moved away from the marked entry (arrow keys, Home to the root), a
// click in the indentation or right of the label of the entry marked before selects and
// marks it, and OK writes it.
TEST_F(LongListTest, AClickOnTheRowOfTheEntryMarkedBeforeSelectsIt) {
    const struct {
        const char* keys;
        UINT flag;
    } cases[] = {{"Down Down", TVHT_ONITEMINDENT},
                 {"Down Down", TVHT_ONITEMRIGHT},
                 {"Home", TVHT_ONITEMINDENT},
                 {"Home", TVHT_ONITEMRIGHT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.flag == TVHT_ONITEMINDENT ? ", indentation"
                                                                        : ", right of the label"));
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, kCount);
        const RemoteTree& tree = session.tree;
        const auto& entries = session.entries;
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(kCount));
        ASSERT_TRUE(ClickLabel(tree, entries[1].handle));
        ASSERT_TRUE(testing_support::RunX(std::string("/usr/bin/xdotool key --delay 150 ") + c.keys));
        ASSERT_TRUE(WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) != entries[1].handle; }));
        const POINT point = tree.PointOn(entries[1].handle, c.flag);
        ASSERT_NE(point.x, -1);
        ASSERT_TRUE(testing_support::ClickAt(point));
        WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) == entries[1].handle; });
        ::Sleep(200);
        ExpectChosen(tree, entries[1].handle);
        ExpectEnterWrites(session, before, BlockOfEntry(entries[1].text, kMode), m_ddr);
    }
}

// The mark follows the selection made with the keys, and OK writes it; with nothing
// selected OK writes the marked entry wherever the list is scrolled, and with nothing
// marked either it asks for a choice and writes nothing.
TEST_F(LongListTest, TheMarkFollowsTheSelectionAndOkWritesOnlyTheEntryShownChosen) {
    const std::string unnamedFirst =
        m_dir.Write("first-unnamed.ini", NumberedDdrFile("Setup", kCount, kMode, false));
    const struct {
        const char* what;
        const std::string* ddr;
        const char* keys;   // after a click on the second entry; null: no click, a page down
        int written;        // index of the entry written; -1: none
        std::vector<std::string> boxes;
    } cases[] = {
        {"arrow keys", &m_ddr, "Down Down Down", 4, {}},
        {"End", &m_ddr, "End", kCount - 1, {}},
        {"scrolled, nothing selected", &m_ddr, nullptr, 0, {}},
        {"scrolled, nothing selected or marked", &unnamedFirst, nullptr, -1, {kNoDdr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Remember(*c.ddr);
        const Files before = Snapshot(m_dir.Path());
        const std::size_t count = c.ddr == &m_ddr ? kCount : kCount - 1;
        Session session(*this, count);
        const RemoteTree& tree = session.tree;
        const auto& entries = session.entries;
        const HWND dlg = session.dlg;
        ASSERT_EQ(entries.size(), count);
        const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
        if (c.keys != nullptr) {
            ASSERT_TRUE(ClickLabel(tree, entries[1].handle));
            ASSERT_TRUE(testing_support::RunX(std::string("/usr/bin/xdotool key --delay 150 ") + c.keys));
            const HTREEITEM chosen = entries[static_cast<std::size_t>(c.written)].handle;
            WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) == chosen; });
            ::Sleep(200);
            ExpectChosen(tree, chosen);
        } else {
            PageDownByScrollBar(session.treeWnd);
            ASSERT_TRUE(WaitFor([&] { return tree.Next(nullptr, TVGN_FIRSTVISIBLE) != root; }));
            EXPECT_EQ(tree.Next(nullptr, TVGN_CARET), nullptr);
            EXPECT_EQ(FocusOf(dlg), ::GetDlgItem(dlg, 1001)) << "OK keeps the focus";
        }
        if (c.written >= 0) {
            ExpectEnterWrites(session, before,
                              BlockOfEntry(entries[static_cast<std::size_t>(c.written)].text, kMode),
                              *c.ddr);
            continue;
        }
        ASSERT_TRUE(testing_support::PressKey("Return"));
        ASSERT_TRUE(WaitFor([&] { return !session.run.Boxes().empty(); }));
        ::Sleep(300);
        ASSERT_TRUE(
            testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, IDCANCEL))));
        EXPECT_EQ(session.run.Wait(10000), 0);
        std::vector<std::string> texts;
        for (const auto& box : session.run.Boxes()) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
        ExpectOnlyTargetsChanged(before, std::string(), *c.ddr);
    }
}

// Target names given relative to the start folder name files there, also after "..."
// has chosen a file in another folder, with or without files of the same names there.
TEST_F(LongListTest, TheTargetsAreTheFilesNamedAtStartWhicheverFolderTheFileDialogVisits) {
    std::filesystem::create_directory(m_dir.Path() / "other");
    const std::string other = m_dir.Write("other\\other.ini", NumberedDdrFile("Other", 3, 0x3000));
    for (const bool decoys : {true, false}) {
        SCOPED_TRACE(decoys ? "same names in the other folder" : "no such names there");
        std::error_code ec;
        std::filesystem::remove(m_dir.File("other/u-boot.bin"), ec);
        std::filesystem::remove(m_dir.File("other/spl.bin"), ec);
        if (decoys) {
            m_dir.Write("other/u-boot.bin", testing_support::PatternBytes(4096, 5));
            m_dir.Write("other/spl.bin", testing_support::PatternBytes(4096, 6));
        }
        Remember(m_ddr);
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, kCount);
        const RemoteTree& tree = session.tree;
        const HWND dlg = session.dlg;
        ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, 1006))));
        const HWND open = session.run.WaitForDialog("Open", 20000);
        ASSERT_NE(open, nullptr);
        // The user browses into the other folder (its name and Enter), then chooses the file.
        ::Sleep(500);
        ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 other"));
        ASSERT_TRUE(testing_support::PressKey("Return"));
        ::Sleep(1500);
        ASSERT_TRUE(::IsWindow(open));
        ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 other.ini"));
        ASSERT_TRUE(testing_support::PressKey("Return"));
        const auto entries = Entries(tree, 3);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(testing_support::TextOf(::GetDlgItem(dlg, 1007)), other);
        ASSERT_TRUE(ClickLabel(tree, entries[1].handle));
        ExpectEnterWrites(session, before, BlockOfEntry(entries[1].text, 0x3000), other);
    }
}

// A click on a row and Enter given right as the file dialog of "..." goes never write the
// entry that row showed in the old list: they are dropped while the new file loads, or, once
// it is loaded, act on the new list they then meet. The old list is gone, nothing of it is
// selected or written, and input after the load works as usual.
TEST_F(LongListTest, InputAsTheFileDialogGoesNeverActsOnTheOldList) {
    std::filesystem::create_directory(m_dir.Path() / "large");
    const std::string large = m_dir.Write("large\\large.ini", LargeDdrFile(200000));
    const Files before = Snapshot(m_dir.Path());
    Session session(*this, kCount);
    BrantelRun& run = session.run;
    const HWND dlg = session.dlg;
    const RemoteTree& tree = session.tree;
    const auto& oldEntries = session.entries;
    ASSERT_EQ(oldEntries.size(), static_cast<std::size_t>(kCount));
    const POINT sixthRow = tree.LabelCentre(oldEntries[5].handle);
    EXPECT_GE(TextBands(session.treeWnd), 6) << "the list is on the screen";

    ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, 1006))));
    const HWND open = run.WaitForDialog("Open", 20000);
    ASSERT_NE(open, nullptr);
    ::Sleep(500);
    ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 large\\\\large.ini"));
    // The key that closes the file dialog, the click and Enter in one go.
    ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool key Return mousemove " +
                                      std::to_string(sixthRow.x) + " " + std::to_string(sixthRow.y) +
                                      " click 1 key Return"));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(open); }, 20000));
    ::Sleep(1500);
    const bool ended = ::WaitForSingleObject(run.Process(), 0) == WAIT_OBJECT_0;
    EXPECT_TRUE(run.Boxes().empty());
    const std::string oldBlock = BlockOfEntry(oldEntries[5].text, kMode);
    EXPECT_NE(ReadBytes(m_first).substr(16, 64), oldBlock) << "the old list's entry was written";
    EXPECT_NE(ReadBytes(m_second).substr(3840, 64), oldBlock);
    if (ended) {
        // The click and Enter met the new list: its sixth entry.
        ExpectOnlyTargetsChanged(before, BlockOfEntry("Board 006", 0x2000), large);
        return;
    }
    const auto entries = Entries(tree, 256);
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(tree.Next(nullptr, TVGN_CARET), nullptr);
    EXPECT_EQ(tree.Get(entries[0].handle).image, 3);
    EXPECT_EQ(ReadBytes(m_first), m_original1);
    EXPECT_EQ(ReadBytes(m_second), m_original2);
    ASSERT_TRUE(ClickLabel(tree, entries[2].handle));
    ExpectEnterWrites(session, before, BlockOfEntry(entries[2].text, 0x2000), large);
}

// --- What the dialog does with the entry chosen, and what it says -------------------

constexpr char kCannotRead[] = "Can not read ddr info from ini file, please check ini file!\r\n";

// The bytes of a file named in the wide API; "-" when it cannot be read.
std::string ReadWide(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "-";
    std::string bytes;
    char chunk[4096];
    DWORD n = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
    ::CloseHandle(file);
    return bytes;
}

void WriteWide(const std::wstring& path, const std::string& bytes) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(file);
}

// Every file below `dir` but the tool settings file, which a close writes again.
Files SnapshotWithout(const std::filesystem::path& dir, const std::string& settings) {
    Files files = Snapshot(dir);
    files.erase(settings);
    return files;
}

// The texts of the boxes a run showed.
std::vector<std::string> BoxTexts(BrantelRun& run) {
    std::vector<std::string> texts;
    for (const auto& box : run.Boxes()) texts.push_back(box.text);
    return texts;
}

using MendsTest = LongListTest;

// Two entries of one name: each writes its own record, and each shows its section, so the
// user sees which is which before choosing.
TEST_F(MendsTest, AnEntryOfASharedNameWritesItsOwnRecord) {
    m_ddr = m_dir.Write("shared.ini",
                        "[DDR_CONFIG_0001]\r\nDDR_NAME=DDR2 64MB\r\nDDR_MODE=0x101\r\nDDR_DDRC_SIZE=1\r\n"
                        "[DDR_CONFIG_0002]\r\nDDR_NAME=DDR3 512MB\r\nDDR_MODE=0x202\r\nDDR_DDRC_SIZE=2\r\n"
                        "[DDR_CONFIG_0003]\r\nDDR_NAME=DDR3 512MB\r\nDDR_MODE=0x303\r\nDDR_DDRC_SIZE=3\r\n");
    Remember(m_ddr);
    for (const unsigned entry : {1u, 2u}) {
        SCOPED_TRACE(entry);
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, 3);
        ASSERT_EQ(session.entries.size(), 3u);
        EXPECT_EQ(Texts(session.entries),
                  (std::vector<std::string>{"DDR2 64MB", "DDR3 512MB (DDR_CONFIG_0002)",
                                            "DDR3 512MB (DDR_CONFIG_0003)"}));
        ASSERT_TRUE(ClickLabel(session.tree, session.entries[entry].handle));
        ExpectEnterWrites(session, before, BlockOf(0x101 * (entry + 1), entry + 1), m_ddr);
    }
}

// The root selected (a click on it, Home, or Tab into the tree, which selects it by itself)
// counts as nothing selected: OK writes the entry that shows the mark.
TEST_F(MendsTest, TheRootSelectedCountsAsNothingSelected) {
    const struct {
        const char* what;
        bool clickEntry;  // a click on the third entry marks it first
        const char* keys;  // null: a click on the root
        std::size_t marked;
    } cases[] = {
        {"a click on the root", true, nullptr, 2},
        {"Home", true, "Home", 2},
        {"Tab into the tree", false, "Tab Tab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, kCount);
        const RemoteTree& tree = session.tree;
        ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
        const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
        if (c.clickEntry) {
            ASSERT_TRUE(ClickLabel(tree, session.entries[2].handle));
        }
        if (c.keys == nullptr) {
            ASSERT_TRUE(ClickLabel(tree, root));
        } else {
            ASSERT_TRUE(testing_support::RunX(std::string("/usr/bin/xdotool key --delay 150 ") + c.keys));
            ASSERT_TRUE(WaitFor([&] { return tree.Next(nullptr, TVGN_CARET) == root; }));
        }
        ::Sleep(200);
        EXPECT_EQ(tree.Get(session.entries[c.marked].handle).image, 3) << "the mark stays";
        ExpectEnterWrites(session, before, BlockOfEntry(session.entries[c.marked].text, kMode), m_ddr);
    }
}

// The "Config File" field shows the path and takes no typing: what is typed there is not
// taken, and Enter writes the marked entry of the list shown.
TEST_F(MendsTest, TheConfigFileFieldTakesNoTyping) {
    const Files before = Snapshot(m_dir.Path());
    Session session(*this, kCount);
    ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
    const HWND edit = ::GetDlgItem(session.dlg, 1007);
    EXPECT_EQ(testing_support::TextOf(edit), m_ddr);
    ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(edit)));
    ASSERT_TRUE(testing_support::RunX(
        "/usr/bin/xdotool key End BackSpace BackSpace type --delay 30 other.ini"));
    ::Sleep(300);
    EXPECT_EQ(testing_support::TextOf(edit), m_ddr) << "the field took the typing";
    ExpectEnterWrites(session, before, BlockOfEntry(session.entries[0].text, kMode), m_ddr);
}

// Targets named relative to a start folder whose name the ANSI code page (1252) cannot
// hold are written there, as a batch run writes them.
TEST_F(MendsTest, TargetsInAFolderOutsideTheCodePageAreWritten) {
    const std::wstring folder = m_dir.Path().wstring() + L"\\w_\x6D4B\x8BD5";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    WriteWide(folder + L"\\u-boot.bin", m_original1);
    WriteWide(folder + L"\\spl.bin", m_original2);
    WriteWide(folder + L"\\keep.bin", "other bytes");
    {
        BrantelRun run(m_exe, folder, "u-boot.bin,spl.bin,");
        const HWND dlg = run.WaitForDialog(kCaptionStart);
        ASSERT_NE(dlg, nullptr);
        RemoteTree tree(run.Process(), ::GetDlgItem(dlg, 1000));
        const auto entries = Entries(tree, kCount);
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(kCount));
        ASSERT_TRUE(ClickLabel(tree, entries[3].handle));
        ASSERT_TRUE(testing_support::PressKey("Return"));
        EXPECT_EQ(run.Wait(10000), 0);
        EXPECT_EQ(BoxTexts(run), std::vector<std::string>{});
        const std::string block = BlockOfEntry(entries[3].text, kMode);
        EXPECT_TRUE(ReadWide(folder + L"\\u-boot.bin") == Patched(m_original1, 16, block));
        EXPECT_TRUE(ReadWide(folder + L"\\spl.bin") == Patched(m_original2, 3840, block));
    }
    EXPECT_EQ(ReadWide(folder + L"\\keep.bin"), "other bytes");
    EXPECT_EQ(ReadBytes(m_first), m_original1) << "the targets beside the program stay";
    EXPECT_EQ(ReadBytes(m_second), m_original2);
    std::filesystem::remove_all(std::filesystem::path(folder));
}

// A batch line whose DDR file cannot be read, or lacks the section, writes nothing: a box
// with the stop icon names the file and the section or the cause, then the dialog opens;
// closed without a write, the run fails.
TEST_F(BrantelExeTest, ABatchLineOfAMissingFileOrSectionWritesNothing) {
    const std::string moved = m_dir.File("moved.ini");
    const struct {
        const char* what;
        std::string remembered;
        const char* line;
        std::string text;  // the box's text starts with it
    } cases[] = {
        {"the file is gone", moved, "u-boot.bin,spl.bin,DDR_CONFIG_0002,",
         moved + ": cannot read the DDR configuration file: "},
        {"the file lacks the section", m_ddr, "u-boot.bin,spl.bin,DDR_CONFIG_0003,",
         m_ddr + " has no section DDR_CONFIG_0003; nothing is written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Remember(c.remembered);
        const Files before = SnapshotWithout(m_dir.Path(), m_settings);
        BrantelRun run(m_exe, Dir(), c.line);
        const HWND dlg = run.WaitForDialog(kCaptionStart);
        ASSERT_NE(dlg, nullptr) << "the dialog opens after the report";
        ASSERT_TRUE(WaitFor([&] { return !run.Boxes().empty(); }));
        ::Sleep(300);
        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, IDCANCEL))));
        EXPECT_EQ(run.Wait(10000), 1);
        const auto boxes = run.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].icon);
        EXPECT_EQ(boxes[0].text.rfind(c.text, 0), 0u) << boxes[0].text;
        EXPECT_TRUE(SnapshotWithout(m_dir.Path(), m_settings) == before) << "nothing written";
    }
}

// A load that gives no entry says why, naming the file; the targets stay as they were.
TEST_F(BrantelExeTest, ALoadWithoutEntriesSaysWhy) {
    const struct {
        const char* name;
        std::string bytes;  // "-": no such file
        const char* why;
    } cases[] = {
        {"gone.ini", "-", ": cannot read the DDR configuration file: "},
        {"empty.ini", "", " is empty."},
        {"image.ini", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + std::string(200, '\0'),
         " is not a text file."},
        {"other.ini", "[General]\r\nKey=1\r\n", " has no section DDR_CONFIG_0001 to DDR_CONFIG_0256."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes == "-" ? m_dir.File(c.name) : m_dir.Write(c.name, c.bytes);
        Remember(path);
        const Files before = SnapshotWithout(m_dir.Path(), m_settings);
        BrantelRun run(m_exe, Dir(), "u-boot.bin,spl.bin,");
        const HWND dlg = run.WaitForDialog(kCaptionStart);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !run.Boxes().empty(); }));
        ::Sleep(500);  // the box goes; Enter is then the dialog's
        ASSERT_TRUE(testing_support::PressKey("Return"));
        ASSERT_TRUE(WaitFor([&] { return run.Boxes().size() == 2; }));
        ::Sleep(300);
        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(dlg, IDCANCEL))));
        EXPECT_EQ(run.Wait(10000), 0);
        const auto texts = BoxTexts(run);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].rfind(kCannotRead + path + c.why, 0), 0u) << texts[0];
        EXPECT_EQ(texts[1], kNoDdr);
        EXPECT_TRUE(SnapshotWithout(m_dir.Path(), m_settings) == before) << "nothing written";
    }
}

// A settings file that does not take the path chosen (here a folder has its name) is
// named in a message at close, with the cause.
TEST_F(MendsTest, ASettingsFileThatCannotBeWrittenIsNamedAtClose) {
    const std::string other = m_dir.Write("other.ini", NumberedDdrFile("Other", 3, 0x3000));
    ASSERT_TRUE(::DeleteFileA(m_settings.c_str()));
    ASSERT_TRUE(::CreateDirectoryA(m_settings.c_str(), nullptr));
    const Files before = Snapshot(m_dir.Path());
    Session session(*this, 0);
    ASSERT_NE(session.dlg, nullptr);
    ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(session.dlg, 1006))));
    const HWND open = session.run.WaitForDialog("Open", 20000);
    ASSERT_NE(open, nullptr);
    ::Sleep(500);
    ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 other.ini"));
    ASSERT_TRUE(testing_support::PressKey("Return"));
    ASSERT_EQ(Entries(session.tree, 3).size(), 3u);
    ASSERT_TRUE(testing_support::ClickAt(
        testing_support::CentreOf(::GetDlgItem(session.dlg, IDCANCEL))));
    EXPECT_EQ(session.run.Wait(10000), 0);
    const auto texts = BoxTexts(session.run);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("The DDR configuration file " + other +
                                 " is not remembered for the next start: could not write " +
                                 m_settings + ": ",
                             0),
              0u)
        << texts[0];
    EXPECT_TRUE(Snapshot(m_dir.Path()) == before) << "nothing written";
    ::RemoveDirectoryA(m_settings.c_str());
}

// A second instance opens a caption lower and to the right of the first, not over it.
TEST_F(MendsTest, ASecondInstanceOpensBesideTheFirst) {
    Session first(*this, kCount);
    ASSERT_NE(first.dlg, nullptr);
    Session second(*this, kCount);
    ASSERT_NE(second.dlg, nullptr);
    RECT a = {}, b = {};
    ::GetWindowRect(first.dlg, &a);
    ::GetWindowRect(second.dlg, &b);
    const int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFIXEDFRAME);
    EXPECT_EQ(b.left - a.left, step);
    EXPECT_EQ(b.top - a.top, step);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    for (Session* s : {&second, &first}) {
        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(s->dlg, IDCANCEL))));
        EXPECT_EQ(s->run.Wait(10000), 0);
    }
    EXPECT_EQ(ReadBytes(m_first), m_original1);
    EXPECT_EQ(ReadBytes(m_second), m_original2);
}

// The width of what is drawn (pixels that are not near white) between x = 0 and `right` in
// the rows `top` to `bottom`: the picture in front of a label.
int DrawnWidth(const Pixels& pixels, int right, int top, int bottom) {
    int first = right, last = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, pixels.height); ++y) {
        for (int x = 0; x < std::min(right, pixels.width); ++x) {
            const std::uint32_t c = pixels.At(x, y);
            if (((c >> 16) & 0xFF) < 200 || ((c >> 8) & 0xFF) < 200 || (c & 0xFF) < 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < first ? 0 : last - first + 1;
}

// The screen's DPI as Wine takes it at a program's start, for the life of the object; the
// value before is put back after.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) {
        ::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                          KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD size = sizeof m_old;
        m_hadOld = ::RegQueryValueExA(m_key, "LogPixels", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&m_old), &size) == ERROR_SUCCESS;
        Set(dpi);
    }
    ~ScreenDpi() {
        if (m_hadOld)
            Set(m_old);
        else
            ::RegDeleteValueA(m_key, "LogPixels");
        ::RegCloseKey(m_key);
    }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;
    void Set(DWORD dpi) {
        ::RegSetValueExA(m_key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                         sizeof dpi);
    }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 96;
    bool m_hadOld = false;
};

// The radio pictures grow with the DPI as the text does: 16, 20, 24 and 32 pixels at 96,
// 120, 144 and 192 DPI; the rows are as high as the pictures at least.
TEST_F(MendsTest, TheRadioPicturesHaveTheSizeTheDpiAsksFor) {
    const struct {
        DWORD dpi;
        int size;
    } cases[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
    ScreenDpi dpi(96);
    int width96 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        dpi.Set(c.dpi);
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, kCount);
        ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
        ::Sleep(300);
        const RECT label = session.tree.ItemRect(session.entries[1].handle, true);
        const int height = static_cast<int>(::SendMessageA(session.treeWnd, TVM_GETITEMHEIGHT, 0, 0));
        EXPECT_GE(height, c.size);
        const int width = DrawnWidth(Capture(session.treeWnd), label.left - 1, label.top, label.bottom);
        if (c.dpi == 96) {
            width96 = width;
            EXPECT_GE(width, 8);
            EXPECT_LE(width, 16);
        } else {
            EXPECT_NEAR(width, width96 * c.size / 16, 1) << "the picture at 96 DPI: " << width96;
        }
        ASSERT_TRUE(ClickLabel(session.tree, session.entries[1].handle));
        ExpectEnterWrites(session, before, BlockOfEntry(session.entries[1].text, kMode), m_ddr);
    }
}

// While the arrow keys move the selection (and the mark with it), no frame on the screen
// shows the list erased: the tree is painted double-buffered.
TEST_F(MendsTest, TheTreeNeverShowsErasedWhileTheKeysMoveThroughIt) {
    const Files before = Snapshot(m_dir.Path());
    Session session(*this, kCount);
    ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
    ASSERT_TRUE(ClickLabel(session.tree, session.entries[0].handle));
    ::Sleep(300);
    const int rows = TextBands(session.treeWnd);
    ASSERT_GE(rows, 6);
    std::atomic<bool> done{false};
    std::thread keys([&] {
        std::string line = "/usr/bin/xdotool key --delay 60";
        for (int i = 0; i < 25; ++i) line += " Down";
        for (int i = 0; i < 25; ++i) line += " Up";
        testing_support::RunX(line);
        done = true;
    });
    int frames = 0, erased = 0;
    while (!done) {
        ++frames;
        if (TextBands(session.treeWnd) < rows - 2)
            ++erased;
    }
    keys.join();
    EXPECT_GE(frames, 60);
    EXPECT_EQ(erased, 0) << "of " << frames << " frames";
    ASSERT_TRUE(WaitFor([&] { return session.tree.Next(nullptr, TVGN_CARET) == session.entries[0].handle; }));
    ExpectEnterWrites(session, before, BlockOfEntry(session.entries[0].text, kMode), m_ddr);
}

// A DDR file of 256 set-ups behind `others` other sections (9.8 MB for 200,000).
std::string LargeDdrFile(int others) {
    std::string text;
    text.reserve(static_cast<std::size_t>(others) * 50 + 30000);
    char line[96];
    for (int n = 0; n < others; ++n) {
        std::snprintf(line, sizeof line, "[OTHER_%06d]\r\nKEY=value %06d\r\nX=12345678901\r\n", n, n);
        text += line;
    }
    return text + NumberedDdrFile("Board", 256, 0x2000);
}

// The screen point of the label of the file named `name` in the list of a file dialog of
// `process`; {-1, -1} when it is not listed.
POINT FileInList(HANDLE process, HWND fileDialog, const std::string& name) {
    HWND list = nullptr;
    ::EnumChildWindows(
        fileDialog,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            if (testing_support::ClassOf(hWnd) != "SysListView32")
                return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&list));
    void* remote = ::VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    POINT point{-1, -1};
    if (list != nullptr && remote != nullptr) {
        char* base = static_cast<char*>(remote);
        ::WriteProcessMemory(process, base + 256, name.c_str(), name.size() + 1, nullptr);
        LVFINDINFOA find = {};
        find.flags = LVFI_STRING;
        find.psz = base + 256;
        ::WriteProcessMemory(process, base, &find, sizeof find, nullptr);
        const LRESULT index = ::SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(base));
        RECT rect = {};
        rect.left = LVIR_LABEL;
        ::WriteProcessMemory(process, base, &rect, sizeof rect, nullptr);
        if (index >= 0 &&
            ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(base)) != 0) {
            ::ReadProcessMemory(process, base, &rect, sizeof rect, nullptr);
            point = POINT{rect.left + 8, (rect.top + rect.bottom) / 2};
            ::ClientToScreen(list, &point);
        }
    }
    if (remote != nullptr)
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return point;
}

// A large file (9.8 MB, 200,000 other sections) loads at once however its choice is made: a
// name typed in the file dialog, or a double-click on the file in its list. Then OK writes
// the entry clicked.
TEST_F(MendsTest, ALargeFileLoadsHoweverItIsChosen) {
    std::filesystem::create_directory(m_dir.Path() / "large");
    const std::string large = m_dir.Write("large\\large.ini", LargeDdrFile(200000));
    ASSERT_GT(ReadBytes(large).size(), 9'500'000u);
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "typed name");
        Remember(m_ddr);
        const Files before = Snapshot(m_dir.Path());
        Session session(*this, kCount);
        ASSERT_EQ(session.entries.size(), static_cast<std::size_t>(kCount));
        ASSERT_TRUE(testing_support::ClickAt(testing_support::CentreOf(::GetDlgItem(session.dlg, 1006))));
        const HWND open = session.run.WaitForDialog("Open", 20000);
        ASSERT_NE(open, nullptr);
        ::Sleep(500);
        ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 large"));
        ASSERT_TRUE(testing_support::PressKey("Return"));
        ::Sleep(1500);
        if (doubleClick) {
            const POINT file = FileInList(session.run.Process(), open, "large.ini");
            ASSERT_NE(file.x, -1);
            ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool mousemove " + std::to_string(file.x) +
                                              " " + std::to_string(file.y) +
                                              " sleep 0.3 click --repeat 2 --delay 80 1"));
        } else {
            ASSERT_TRUE(testing_support::RunX("/usr/bin/xdotool type --delay 50 large.ini"));
            ASSERT_TRUE(testing_support::PressKey("Return"));
        }
        const auto entries = Entries(session.tree, 256);
        ASSERT_EQ(entries.size(), 256u);
        EXPECT_EQ(testing_support::TextOf(::GetDlgItem(session.dlg, 1007)), large);
        ASSERT_TRUE(ClickLabel(session.tree, entries[5].handle));
        ExpectEnterWrites(session, before, BlockOfEntry(entries[5].text, 0x2000), large);
    }
}

}  // namespace
