// The thin framework on real windows: message map chains, reflection, the exception
// boundary of the dispatch and the binding order.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/wnd.h"
#include "messages.h"
#include "platform/fileerror.h"
#include "treehost.h"

using namespace tree_testing;

namespace {

constexpr UINT WM_FIRST = WM_APP;
constexpr UINT WM_BOTH = WM_APP + 1;
constexpr UINT WM_DERIVED = WM_APP + 2;
constexpr UINT WM_NONE = WM_APP + 3;
constexpr UINT WM_THROW_FILE = WM_APP + 4;
constexpr UINT WM_THROW_OTHER = WM_APP + 5;

// A base window class with two entries for the same message (the first must win).
class CBaseWnd : public CHostWnd {
    DECLARE_MESSAGE_MAP()
protected:
    // Called on WM_FIRST: the first entry for it.
    LRESULT OnFirst(WPARAM, LPARAM) { return 11; }
    // Called never: a second entry for WM_FIRST.
    LRESULT OnFirstAgain(WPARAM, LPARAM) { return 12; }
    // Called on WM_BOTH unless a derived map has it.
    LRESULT OnBothInBase(WPARAM, LPARAM) { return 21; }
    // Called on WM_THROW_FILE: a write that failed.
    LRESULT OnThrowFile(WPARAM, LPARAM) {
        throw platform::CFileException(platform::CFileException::diskFull, 0, "spl.bin");
    }
    // Called on WM_THROW_OTHER: anything else that went wrong.
    LRESULT OnThrowOther(WPARAM, LPARAM) { throw std::runtime_error("broken"); }
};

class CDerivedWnd : public CBaseWnd {
    DECLARE_MESSAGE_MAP()
protected:
    // Called on WM_BOTH: hides the base class's entry.
    LRESULT OnBothInDerived(WPARAM, LPARAM) { return 22; }
    // Called on WM_DERIVED.
    LRESULT OnDerived(WPARAM, LPARAM) { return 31; }
};

// clang-format off
BEGIN_MESSAGE_MAP(CBaseWnd, CHostWnd)
    ON_MESSAGE(WM_FIRST, &CBaseWnd::OnFirst)
    ON_MESSAGE(WM_FIRST, &CBaseWnd::OnFirstAgain)
    ON_MESSAGE(WM_BOTH, &CBaseWnd::OnBothInBase)
    ON_MESSAGE(WM_THROW_FILE, &CBaseWnd::OnThrowFile)
    ON_MESSAGE(WM_THROW_OTHER, &CBaseWnd::OnThrowOther)
END_MESSAGE_MAP()
// clang-format on

// clang-format off
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_BOTH, &CDerivedWnd::OnBothInDerived)
    ON_MESSAGE(WM_DERIVED, &CDerivedWnd::OnDerived)
END_MESSAGE_MAP()
// clang-format on

constexpr UINT kChildId = 5;

// A parent that counts the notifications its own map sees.
class CParentWnd : public CHostWnd {
    DECLARE_MESSAGE_MAP()
public:
    int m_nClicks = 0, m_nRightClicks = 0, m_nChanges = 0;

protected:
    // Called on NM_CLICK from control 5 when the control did not handle it.
    void OnClick(NMHDR*, LRESULT* result) {
        ++m_nClicks;
        *result = 100;
    }
    // Called on NM_RCLICK from control 5.
    void OnRightClick(NMHDR*, LRESULT* result) {
        ++m_nRightClicks;
        *result = 101;
    }
    // Called on EN_CHANGE from control 5 when the control did not handle it.
    void OnChange() { ++m_nChanges; }
};

// clang-format off
BEGIN_MESSAGE_MAP(CParentWnd, CHostWnd)
    ON_NOTIFY(NM_CLICK, kChildId, &CParentWnd::OnClick)
    ON_NOTIFY(NM_RCLICK, kChildId, &CParentWnd::OnRightClick)
    ON_COMMAND_CODE(EN_CHANGE, kChildId, &CParentWnd::OnChange)
END_MESSAGE_MAP()
// clang-format on

// A child that handles its own NM_CLICK and EN_CHANGE when they are reflected to it.
class CReflectingChild : public framework::CWnd {
    DECLARE_MESSAGE_MAP()
public:
    int m_nClicks = 0, m_nChanges = 0;
    BOOL Create(CWnd* parent, UINT id) {
        const RECT rect = {0, 0, 50, 50};
        return CreateEx(0, OwnWindowClass(), "", WS_CHILD, rect, parent, id);
    }

protected:
    // Called on its own NM_CLICK, reflected from the parent.
    void OnReflectedClick(NMHDR*, LRESULT* result) {
        ++m_nClicks;
        *result = 200;
    }
    // Called on its own EN_CHANGE, reflected from the parent.
    void OnReflectedChange() { ++m_nChanges; }
};

// clang-format off
BEGIN_MESSAGE_MAP(CReflectingChild, framework::CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, &CReflectingChild::OnReflectedClick)
    ON_CONTROL_REFLECT(EN_CHANGE, &CReflectingChild::OnReflectedChange)
END_MESSAGE_MAP()
// clang-format on

LRESULT Notify(framework::CWnd& parent, HWND from, UINT code) {
    NMHDR header = {from, kChildId, code};
    return parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header));
}

void Command(framework::CWnd& parent, HWND from, UINT code) {
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kChildId, code), reinterpret_cast<LPARAM>(from));
}

// Records, in order, when it was bound and which messages it handled.
class CRecordingWnd : public framework::CWnd {
public:
    std::vector<UINT> m_events;  // 0 stands for PreSubclassWindow
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_events.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    void PreSubclassWindow() override { m_events.push_back(0); }
};

// A child whose reflected click handler fails with a file error.
class CThrowingChild : public CReflectingChild {
    DECLARE_MESSAGE_MAP()
protected:
    // Called on its own NM_CLICK, reflected from the parent.
    void OnClickThrows(NMHDR*, LRESULT*) {
        throw platform::CFileException(platform::CFileException::hardIO, 0, "b.bin");
    }
};

// clang-format off
BEGIN_MESSAGE_MAP(CThrowingChild, CReflectingChild)
    ON_NOTIFY_REFLECT(NM_CLICK, &CThrowingChild::OnClickThrows)
END_MESSAGE_MAP()
// clang-format on

}  // namespace

TEST(MessageMap, DerivedEntriesComeFirstThenTheBaseChainAndTheFirstMatchWins) {
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.Create("maps"));
    EXPECT_EQ(wnd.SendMessage(WM_FIRST), 11);
    EXPECT_EQ(wnd.SendMessage(WM_BOTH), 22);
    EXPECT_EQ(wnd.SendMessage(WM_DERIVED), 31);
    EXPECT_EQ(wnd.SendMessage(WM_NONE), 0);  // the default procedure
    CBaseWnd base;
    ASSERT_TRUE(base.Create("base"));
    EXPECT_EQ(base.SendMessage(WM_BOTH), 21);
    EXPECT_EQ(base.SendMessage(WM_DERIVED), 0);
    wnd.DestroyWindow();
    base.DestroyWindow();
}

TEST(Reflection, ABoundDirectChildHandlesItsNotificationAndTheParentDoesNotSeeIt) {
    CParentWnd parent;
    ASSERT_TRUE(parent.Create("parent"));
    CReflectingChild child;
    ASSERT_TRUE(child.Create(&parent, kChildId));

    EXPECT_EQ(Notify(parent, child.m_hWnd, NM_CLICK), 200);
    EXPECT_EQ(child.m_nClicks, 1);
    EXPECT_EQ(parent.m_nClicks, 0);
    Command(parent, child.m_hWnd, EN_CHANGE);
    EXPECT_EQ(child.m_nChanges, 1);
    EXPECT_EQ(parent.m_nChanges, 0);

    // A notification the child has no entry for reaches the parent's map.
    EXPECT_EQ(Notify(parent, child.m_hWnd, NM_RCLICK), 101);
    EXPECT_EQ(parent.m_nRightClicks, 1);
    parent.DestroyWindow();
}

TEST(Reflection, OnlyABoundDirectChildGetsItsNotificationBack) {
    CParentWnd parent;
    ASSERT_TRUE(parent.Create("parent"));
    // A direct child that no object is bound to.
    const HWND unbound = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChildId)),
                                           ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(Notify(parent, unbound, NM_CLICK), 100);
    EXPECT_EQ(parent.m_nClicks, 1);

    // A bound grandchild: not the parent's direct child, so no reflection.
    CReflectingChild middle, grandchild;
    ASSERT_TRUE(middle.Create(&parent, 6));
    ASSERT_TRUE(grandchild.Create(&middle, kChildId));
    EXPECT_EQ(Notify(parent, grandchild.m_hWnd, NM_CLICK), 100);
    Command(parent, grandchild.m_hWnd, EN_CHANGE);
    EXPECT_EQ(grandchild.m_nClicks, 0);
    EXPECT_EQ(grandchild.m_nChanges, 0);
    EXPECT_EQ(parent.m_nClicks, 2);
    EXPECT_EQ(parent.m_nChanges, 1);
    parent.DestroyWindow();
}

TEST(DispatchBoundary, AnExceptionInAHandlerIsReportedAndTheWindowGoesOn) {
    testing_support::MessageRecorder recorder;
    CBaseWnd wnd;
    ASSERT_TRUE(wnd.Create("throws"));
    EXPECT_EQ(wnd.SendMessage(WM_THROW_FILE), 0);
    EXPECT_EQ(wnd.SendMessage(WM_THROW_OTHER), 0);
    EXPECT_EQ(wnd.SendMessage(WM_FIRST), 11);  // still dispatching
    const auto& messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, platform::DescribeFileError(platform::CFileException(
                                    platform::CFileException::diskFull, 0, "spl.bin")));
    EXPECT_NE(messages[0].text.find("spl.bin"), std::string::npos);
    EXPECT_EQ(messages[0].icon, platform::MessageIcon::stop);
    EXPECT_NE(messages[1].text.find("broken"), std::string::npos);
    EXPECT_EQ(messages[1].icon, platform::MessageIcon::stop);
    wnd.DestroyWindow();
}

TEST(DispatchBoundary, AnExceptionInAReflectedHandlerStopsAtTheParentsDispatch) {
    // The child's reflected handler throws; the parent's dispatch reports it.
    testing_support::MessageRecorder recorder;
    CParentWnd parent;
    ASSERT_TRUE(parent.Create("parent"));
    CThrowingChild child;
    ASSERT_TRUE(child.Create(&parent, kChildId));
    Notify(parent, child.m_hWnd, NM_CLICK);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_NE(recorder.Messages()[0].text.find("b.bin"), std::string::npos);
    // The child goes on handling its other reflected notifications.
    Command(parent, child.m_hWnd, EN_CHANGE);
    EXPECT_EQ(child.m_nChanges, 1);
    parent.DestroyWindow();
}

TEST(Binding, PreSubclassWindowRunsBeforeTheFirstHandledMessageEitherWay) {
    InitControls();
    CHostWnd host;
    ASSERT_TRUE(host.Create("host"));
    const RECT rect = {0, 0, 100, 100};

    CRecordingWnd own;  // a window of our own class: bound on its first message
    ASSERT_TRUE(own.CreateEx(0, framework::CWnd::OwnWindowClass(), "", WS_CHILD, rect, &host, 1));
    ASSERT_GE(own.m_events.size(), 2u);
    EXPECT_EQ(own.m_events[0], 0u);
    EXPECT_TRUE(std::count(own.m_events.begin(), own.m_events.end(), WM_CREATE) == 1);

    CRecordingWnd system;  // a system class: subclassed right after its creation
    ASSERT_TRUE(system.CreateEx(0, WC_TREEVIEWA, "", WS_CHILD, rect, &host, 2));
    ASSERT_FALSE(system.m_events.empty());
    EXPECT_EQ(system.m_events[0], 0u);
    system.SendMessage(WM_NULL);
    EXPECT_EQ(system.m_events.back(), static_cast<UINT>(WM_NULL));

    CRecordingWnd subclassed;  // an existing control
    const HWND edit =
        ::CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 10, 10, host.m_hWnd,
                          reinterpret_cast<HMENU>(3), ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(subclassed.SubclassDlgItem(3, &host));
    EXPECT_EQ(subclassed.m_hWnd, edit);
    EXPECT_EQ(subclassed.m_events, std::vector<UINT>{0u});
    EXPECT_EQ(framework::CWnd::FromHandlePermanent(edit), &subclassed);
    EXPECT_FALSE(CRecordingWnd().SubclassWindow(edit));  // bound once only
    host.DestroyWindow();
    // The windows are gone and every object has let go of its handle.
    EXPECT_EQ(own.m_hWnd, nullptr);
    EXPECT_EQ(system.m_hWnd, nullptr);
    EXPECT_EQ(subclassed.m_hWnd, nullptr);
}

namespace {

// Dialog 300: records where its controls stand when OnInitDialog runs, then ends.
class CFitDialog : public framework::CDialog {
public:
    CFitDialog() : CDialog(300) {}
    RECT label = {}, field = {}, button = {};
    RECT fieldTemplate = {26, 6, 166, 20}, buttonTemplate = {170, 6, 194, 20};  // in pixels
    int textWidth = 0, labelWidth = 0;

protected:
    BOOL OnInitDialog() override {
        const auto rectOf = [this](int id) {
            RECT r = {};
            ::GetWindowRect(GetDlgItem(id), &r);
            return r;
        };
        for (RECT* r : {&fieldTemplate, &buttonTemplate}) {
            ::MapDialogRect(m_hWnd, r);
            ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2);
        }
        label = rectOf(301);
        field = rectOf(302);
        button = rectOf(303);
        const HWND hLabel = GetDlgItem(301);
        const HDC dc = ::GetDC(hLabel);
        const HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(hLabel, WM_GETFONT, 0, 0)));
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, "Configuration File:", 19, &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(hLabel, dc);
        textWidth = size.cx;
        RECT client = {};
        ::GetClientRect(hLabel, &client);
        labelWidth = client.right;
        PostMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
};

}  // namespace

// A static text sized for another font is widened to its text in the font it is drawn
// with; the field beside it gives up the room and keeps its right edge; the button
// beyond stays where it was.
TEST(DialogLayout, AStaticTextTooNarrowForItsFontIsWidenedIntoTheFieldBesideIt) {
    InitControls();
    CFitDialog dialog;
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GE(dialog.labelWidth, dialog.textWidth) << "the label shows its whole text";
    EXPECT_LE(dialog.label.right, dialog.field.left) << "the label stands clear of the field";
    EXPECT_GT(dialog.field.left, dialog.fieldTemplate.left) << "the field gave up room";
    EXPECT_EQ(dialog.field.right, dialog.fieldTemplate.right);
    EXPECT_TRUE(::EqualRect(&dialog.button, &dialog.buttonTemplate)) << "the button stays";
}
