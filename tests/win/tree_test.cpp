// The option tree control on the real tree view: binding, clicks, the space bar and
// the radio group operations, read back from the control's item images.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "treehost.h"

using namespace tree_testing;

namespace {

using TreeOptions = TreeFixture<>;

// Records, on this thread, every message sent to one window.
class SentMessages {
public:
    // The target and the log are static because a hook procedure is a plain function with no
    // object to reach, so two recorders alive at once would share and overwrite them. Both are set
    // before the hook goes in, so the first message seen is already matched against the right
    // window and lands in an empty log.
    explicit SentMessages(HWND target) {
        s_target = target;
        s_messages.clear();
        // WH_CALLWNDPROC sees messages sent with SendMessage before the window procedure runs, and
        // does not see posted ones. The thread id keeps the hook to this thread, which is why a
        // null module handle is enough.
        m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
    }
    // Removing the hook ends the recording but leaves the static log as it is; the next
    // constructor empties it.
    ~SentMessages() { ::UnhookWindowsHookEx(m_hook); }
    SentMessages(const SentMessages&) = delete;
    SentMessages& operator=(const SentMessages&) = delete;

    // What is kept of one message. The values are copied out during the send, because the
    // structure behind lParam belongs to the sender and may be gone once the call returns.
    struct Sent {
        UINT message;
        WPARAM wParam;
        UINT mask;        // TVM_SETITEM: what it sets
        bool sameImages;  // TVM_SETITEM: image equal to selected image
    };
    static std::vector<Sent> s_messages;

private:
    // Runs before the target's own procedure, so the log holds messages in the order they were
    // sent, nested ones included. It only reads, and the message goes on unchanged.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && cwp->hwnd == s_target) {
            Sent sent = {cwp->message, cwp->wParam, 0, false};
            // Only for this message is lParam known to point to a TVITEMA, so it is dereferenced
            // nowhere else; other messages keep mask 0 and sameImages false.
            if (cwp->message == TVM_SETITEMA) {
                const TVITEMA* item = reinterpret_cast<const TVITEMA*>(cwp->lParam);
                sent.mask = item->mask;
                // Both fields are compared whatever the mask says, so the result means something
                // only when the mask holds both image flags. The test that reads it checks the
                // mask as well.
                sent.sameImages = item->iImage == item->iSelectedImage;
            }
            s_messages.push_back(sent);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static HWND s_target;
    HHOOK m_hook;
};
std::vector<SentMessages::Sent> SentMessages::s_messages;
HWND SentMessages::s_target = nullptr;

// A control whose image strip id names no resource.
class CMissingStripTree : public CTreeOptionsCtrl {
public:
    // The id is replaced in the constructor, before a window exists, so that it is in place when
    // the control is bound and looks for its strip.
    CMissingStripTree() { m_nImageBitmapID = 4242; }
};

// Checks that the list has twelve pictures of 16 by 16 pixels. A null list ends this helper at the
// ASSERT, before the size calls use it, but the calling test carries on with the failure recorded.
void ExpectTwelvePictures(HIMAGELIST list) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::ImageList_GetImageCount(list), 12);
    int cx = 0, cy = 0;
    EXPECT_TRUE(::ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

}  // namespace

// The fixture has already created the control, so the test only reads the list that creation left
// behind.
TEST_F(TreeOptions, BindingByCreationSetsTheTwelvePictureImageList) {
    ExpectTwelvePictures(m_tree.GetImageList(TVSIL_NORMAL));
}

// Covers the other way of binding: the window exists first as a plain tree view, as in a dialog,
// and the C++ object attaches to it afterwards by its control id.
TEST(TreeOptionsBinding, SubclassingADialogControlSetsTheImageListBeforeAnyMessage) {
    InitControls();
    CHostWnd host;
    ASSERT_TRUE(host.Create("subclass host"));
    const HWND raw = ::CreateWindowExA(0, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 200, 200, host.m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)),
                                       ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(raw, nullptr);
    // The plain control starts without an image list, so the one found after SubclassDlgItem must
    // come from the binding.
    EXPECT_EQ(::SendMessageA(raw, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
    {
        // The inner block ends the tree object while the host still lives, so the IsWindow check
        // after it sees the effect of the object's destructor and not of the host's destruction.
        CTreeOptionsCtrl tree;
        ASSERT_TRUE(tree.SubclassDlgItem(kTreeId, &host));
        EXPECT_EQ(tree.m_hWnd, raw);
        ExpectTwelvePictures(tree.GetImageList(TVSIL_NORMAL));
        const HTREEITEM item = tree.InsertItem("check", TOI_CHECK_OFF, TOI_CHECK_OFF);
        // The space bar acts on the caret item, so the item has to be selected before the
        // character is sent.
        tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        tree.SendMessage(WM_CHAR, ' ', 1);
        EXPECT_TRUE(HaveKinds(tree, {item}, {TOI_CHECK_ON}));
    }
    // The object's end took the window with it, image list detached first.
    EXPECT_FALSE(::IsWindow(raw));
    host.DestroyWindow();
}

// An item stores its image index even when the control has no image list to draw from. The kind
// can therefore still be read and switched, here from TOI_CHECK_ON to TOI_CHECK_OFF, with nothing
// to show for it on screen.
TEST(TreeOptionsBinding, AMissingImageStripLeavesNoPicturesButTheItemsStillWork) {
    InitControls();
    CHostWnd host;
    ASSERT_TRUE(host.Create("missing strip"));
    CMissingStripTree tree;
    const RECT rect = {0, 0, 200, 200};
    ASSERT_TRUE(tree.CreateEx(0, WC_TREEVIEWA, "", kTreeStyle, rect, &host, kTreeId));
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
    const HTREEITEM item = tree.InsertItem("check", TOI_CHECK_ON, TOI_CHECK_ON);
    tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    tree.SendMessage(WM_CHAR, ' ', 1);
    EXPECT_TRUE(HaveKinds(tree, {item}, {TOI_CHECK_OFF}));
    tree.DestroyWindow();
    host.DestroyWindow();
}

// Where on a row a press lands, and whether it toggles the check box there.
TEST_F(TreeOptions, APressTogglesOnlyOnTheRowsIconLabelIndentOrRight) {
    struct Case {
        const char* where;
        UINT flag;
        bool toggles;
    };
    const Case cases[] = {
        {"label", TVHT_ONITEMLABEL, true},           {"icon", TVHT_ONITEMICON, true},
        {"indentation", TVHT_ONITEMINDENT, true},    {"right of the label", TVHT_ONITEMRIGHT, true},
        {"expand button", TVHT_ONITEMBUTTON, false},
    };
    // The item under test sits between a parent and a child: the parent gives its row an
    // indentation to press on, and the child gives it an expand button.
    const HTREEITEM parent = Insert("parent", TOI_WINDOW);
    const HTREEITEM check = Insert("check box with a child", TOI_CHECK_OFF, parent);
    Insert("child", TOI_CHECK_OFF, check);
    m_tree.Expand(parent, TVE_EXPAND);
    // The expected kind carries over from case to case, as all presses hit the same item. The four
    // toggling places give on, off, on, off, and the press on the button must then leave it off.
    int expected = TOI_CHECK_OFF;
    for (const Case& c : cases) {
        ClickOn(check, c.flag);
        if (c.toggles) {
            expected = expected == TOI_CHECK_OFF ? TOI_CHECK_ON : TOI_CHECK_OFF;
        }
        EXPECT_TRUE(HaveKinds(m_tree, {check}, {expected})) << c.where;
    }
}

TEST_F(TreeOptions, APressBelowTheLastItemChangesNothing) {
    const HTREEITEM check = Insert("check", TOI_CHECK_OFF);
    const HTREEITEM radio = Insert("radio", TOI_RADIO_OFF);
    RECT row = {};
    ASSERT_TRUE(m_tree.GetItemRect(radio, &row, FALSE));
    // The point lies 20 pixels under the last row. The hit test that follows proves that no item
    // is there, since otherwise the press would test something else.
    const POINT below = {row.left + 30, row.bottom + 20};
    UINT flags = 0;
    ASSERT_EQ(m_tree.HitTest(below, &flags), nullptr);
    PressAt(below);
    EXPECT_TRUE(HaveKinds(m_tree, {check, radio}, {TOI_CHECK_OFF, TOI_RADIO_OFF}));
}

TEST_F(TreeOptions, AClickTogglesACheckBoxAndTheTreeStillSelectsIt) {
    const HTREEITEM other = Insert("other", TOI_WINDOW);
    const HTREEITEM check = Insert("check", TOI_CHECK_OFF);
    // Selecting another item first means that the selection found on the check box later can only
    // have come from the click.
    m_tree.SelectItem(other);
    ClickOn(check);
    EXPECT_TRUE(HaveKinds(m_tree, {check}, {TOI_CHECK_ON}));
    EXPECT_EQ(m_tree.GetSelectedItem(), check);  // the tree view's own handling followed
    ClickOn(check);
    EXPECT_TRUE(HaveKinds(m_tree, {check}, {TOI_CHECK_OFF}));
}

// The two messages of a double click must count as one toggle. One toggle ends at TOI_CHECK_ON,
// while a toggle for each message would bring the box back to TOI_CHECK_OFF.
TEST_F(TreeOptions, ADoubleClickTogglesOnce) {
    const HTREEITEM check = Insert("check", TOI_CHECK_OFF);
    const POINT label = PointOn(check, TVHT_ONITEMLABEL);
    PressAt(label);
    PressAt(label, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(HaveKinds(m_tree, {check}, {TOI_CHECK_ON}));
}

// Checking a radio rewrites its whole sibling group. The enabled radio that was checked becomes
// TOI_RADIO_OFF, and the siblings that are not enabled radios, here a disabled radio, a check box
// and a magnifier, all become TOI_RADIO_OFF_DISABLED. The parents and the children of the second
// group keep their images.
TEST_F(TreeOptions, AClickOnAnUncheckedRadioMovesTheCheckWithinItsGroupOnly) {
    const HTREEITEM group = Insert("group", TOI_WINDOW);
    const std::vector<HTREEITEM> items = InsertChildren(
        group, {TOI_RADIO_ON, TOI_RADIO_OFF, TOI_RADIO_ON_DISABLED, TOI_CHECK_ON, TOI_MAGNIFIER});
    const HTREEITEM other = Insert("other group", TOI_WINDOW);
    const std::vector<HTREEITEM> others = InsertChildren(other, {TOI_RADIO_ON, TOI_RADIO_OFF});
    ClickOn(items[1]);
    EXPECT_TRUE(HaveKinds(m_tree, items,
                          {TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED,
                           TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF_DISABLED}));
    EXPECT_TRUE(HaveKinds(m_tree, others, {TOI_RADIO_ON, TOI_RADIO_OFF}));
    EXPECT_TRUE(HaveKinds(m_tree, {group, other}, {TOI_WINDOW, TOI_WINDOW}));
}

// A click anywhere on the row of an enabled radio, checked or not, makes it the caret item
// and the checked radio, so the mark and the selection agree; a click that checks nothing
// leaves the selection to the tree view, which selects nothing in the indentation or right
// of the label.
TEST_F(TreeOptions, AClickOnAnEnabledRadioMakesItTheCaretItemAnywhereOnTheRow) {
    struct Case {
        const char* where;
        UINT flag;
        int kind;
        bool selects;
    };
    const Case cases[] = {
        {"label", TVHT_ONITEMLABEL, TOI_RADIO_OFF, true},
        {"icon", TVHT_ONITEMICON, TOI_RADIO_OFF, true},
        {"indentation", TVHT_ONITEMINDENT, TOI_RADIO_OFF, true},
        {"right of the label", TVHT_ONITEMRIGHT, TOI_RADIO_OFF, true},
        {"indentation, checked radio", TVHT_ONITEMINDENT, TOI_RADIO_ON, true},
        {"right of the label, checked radio", TVHT_ONITEMRIGHT, TOI_RADIO_ON, true},
        {"indentation, check box", TVHT_ONITEMINDENT, TOI_CHECK_OFF, false},
        {"right of the label, disabled radio", TVHT_ONITEMRIGHT, TOI_RADIO_OFF_DISABLED, false},
    };
    for (const Case& c : cases) {
        // Each case builds its own items and deletes them at the end, so the selection starts on
        // "other" every time and no mark is left over from the case before.
        const HTREEITEM other = Insert("other", TOI_WINDOW);
        const HTREEITEM group = Insert("group", TOI_WINDOW);
        const std::vector<HTREEITEM> items = InsertChildren(group, {TOI_RADIO_OFF, c.kind});
        m_tree.SelectItem(other);
        ClickOn(items[1], c.flag);
        // An unchecked radio or check box ends up checked, wherever on the row the click lands.
        // The other two kinds in the table, a checked radio and a disabled one, keep their image.
        const int after = c.kind == TOI_RADIO_OFF ? TOI_RADIO_ON
                          : c.kind == TOI_CHECK_OFF ? TOI_CHECK_ON
                                                    : c.kind;
        EXPECT_TRUE(HaveKinds(m_tree, items, {TOI_RADIO_OFF, after})) << c.where;
        EXPECT_EQ(m_tree.GetSelectedItem(), c.selects ? items[1] : other) << c.where;
        m_tree.DeleteItem(group);
        m_tree.DeleteItem(other);
    }
}

// The mark follows the selection onto an enabled radio, however the selection moves (the
// owner's SelectItem, the arrow keys); a disabled radio or an item of another kind that
// gets the selection leaves the mark where it is.
TEST_F(TreeOptions, TheSelectionMovingOntoAnEnabledRadioChecksIt) {
    const HTREEITEM group = Insert("group", TOI_WINDOW);
    const std::vector<HTREEITEM> items =
        InsertChildren(group, {TOI_RADIO_ON, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF});
    const HTREEITEM check = Insert("check", TOI_CHECK_OFF);
    // The key goes straight to the control as messages, so no real keyboard focus is involved. In
    // the key-up value the two top bits say that the key was down and is being released, and the
    // low 1 is the repeat count.
    const auto down = [&] {
        m_tree.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
        m_tree.SendMessage(WM_KEYUP, VK_DOWN, 0xC0000001);
    };
    // No click takes part here: the selection alone moves the mark from the first radio to the
    // second.
    m_tree.SelectItem(items[1]);
    EXPECT_TRUE(HaveKinds(m_tree, items, {TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED,
                                          TOI_RADIO_OFF}));
    // The selection stops on the disabled radio while the mark stays on the second one, so from
    // here the two differ until the next key press.
    down();
    ASSERT_EQ(m_tree.GetSelectedItem(), items[2]);
    EXPECT_TRUE(HaveKinds(m_tree, items, {TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED,
                                          TOI_RADIO_OFF}))
        << "a disabled radio is not checked";
    down();
    ASSERT_EQ(m_tree.GetSelectedItem(), items[3]);
    EXPECT_TRUE(HaveKinds(m_tree, items, {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
                                          TOI_RADIO_ON}));
    // The check box is a root item after the group, so it is the next row below the last radio.
    // Leaving the group does not clear its mark.
    down();
    ASSERT_EQ(m_tree.GetSelectedItem(), check);
    EXPECT_TRUE(HaveKinds(m_tree, items, {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
                                          TOI_RADIO_ON}));
    EXPECT_TRUE(HaveKinds(m_tree, {check}, {TOI_CHECK_OFF})) << "selecting toggles no check box";
}

TEST_F(TreeOptions, AClickOnACheckedRadioADisabledItemOrAPictureChangesNoImage) {
    const HTREEITEM group = Insert("group", TOI_WINDOW);
    const std::vector<int> kinds = {TOI_RADIO_ON,
                                    TOI_RADIO_OFF,
                                    TOI_CHECK_OFF_DISABLED,
                                    TOI_CHECK_ON_DISABLED,
                                    TOI_RADIO_OFF_DISABLED,
                                    TOI_RADIO_ON_DISABLED,
                                    TOI_WINDOW,
                                    TOI_MAGNIFIER,
                                    TOI_EDIT,
                                    TOI_COMBO};
    const std::vector<HTREEITEM> items = InsertChildren(group, kinds);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The unchecked enabled radio is the one kind here whose click changes images. It would
        // also turn the boxes and pictures around it into disabled radios and spoil the remaining
        // cases, so it is only present as a sibling.
        if (kinds[i] == TOI_RADIO_OFF) {
            continue;
        }
        ClickOn(items[i]);
        // All ten items are compared after each click, not just the clicked one. This shows that a
        // click on the radio already checked does not start the group rewrite, which would have
        // changed the check box and picture siblings.
        EXPECT_TRUE(HaveKinds(m_tree, items, kinds)) << "click on kind " << kinds[i];
        EXPECT_EQ(m_tree.GetSelectedItem(), items[i]) << "the click went on to the tree view";
    }
}

// The space bar on the caret item, on a tree whose own procedure records what the
// control passes on to it.
TEST(TreeOptionsSpace, TogglesByKindAndConsumesTheKeyOnlyForEnabledBoxesAndRadios) {
    struct Case {
        int kind;
        int after;
        bool consumed;
    };
    const Case cases[] = {
        {TOI_CHECK_OFF, TOI_CHECK_ON, true},
        {TOI_CHECK_ON, TOI_CHECK_OFF, true},
        {TOI_RADIO_OFF, TOI_RADIO_ON, true},
        {TOI_RADIO_ON, TOI_RADIO_ON, true},
        {TOI_CHECK_OFF_DISABLED, TOI_CHECK_OFF_DISABLED, false},
        {TOI_CHECK_ON_DISABLED, TOI_CHECK_ON_DISABLED, false},
        {TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF_DISABLED, false},
        {TOI_RADIO_ON_DISABLED, TOI_RADIO_ON_DISABLED, false},
        {TOI_WINDOW, TOI_WINDOW, false},
        {TOI_MAGNIFIER, TOI_MAGNIFIER, false},
        {TOI_EDIT, TOI_EDIT, false},
        {TOI_COMBO, TOI_COMBO, false},
        {-1, -1, false},  // no selected item
    };
    InitControls();
    for (const Case& c : cases) {
        CHostWnd host;
        ASSERT_TRUE(host.Create("space"));
        const HWND raw =
            ::CreateWindowExA(0, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 300, 300, host.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)),
                              ::GetModuleHandleA(nullptr), nullptr);
        // The recorder is attached before the control subclasses the window. The control's
        // procedure then runs first, and the recorder sees just what the control hands down.
        CPassedOn passedOn(raw);
        CTreeOptionsCtrl tree;
        ASSERT_TRUE(tree.SubclassDlgItem(kTreeId, &host));
        const HTREEITEM group = tree.InsertItem("group", TOI_WINDOW, TOI_WINDOW);
        // The case with kind -1 still needs a subject, so it uses an unchecked box and never
        // selects it; the space bar must leave that box off.
        const int kind = c.kind < 0 ? TOI_CHECK_OFF : c.kind;
        const HTREEITEM subject = tree.InsertItem("subject", kind, kind, group);
        const HTREEITEM sibling = tree.InsertItem("sibling", TOI_RADIO_ON, TOI_RADIO_ON, group);
        tree.Expand(group, TVE_EXPAND);
        if (c.kind >= 0) {
            // Selecting an enabled radio can itself move the mark onto it, so in the TOI_RADIO_OFF
            // case the radio may already be checked when the space arrives. The key must be
            // consumed all the same.
            tree.SelectItem(subject);
        }
        // Clearing after the setup keeps messages from inserting, expanding and selecting out of
        // the count.
        CPassedOn::Clear();
        tree.SendMessage(WM_CHAR, ' ', 1);
        const int after = c.kind < 0 ? TOI_CHECK_OFF : c.after;
        // The sibling loses its mark only when the subject was an unchecked enabled radio. With a
        // subject of TOI_RADIO_ON the group starts with two checked radios and keeps both, because
        // a radio that is already checked triggers no rewrite.
        const int siblingAfter = c.kind == TOI_RADIO_OFF ? TOI_RADIO_OFF : TOI_RADIO_ON;
        EXPECT_TRUE(HaveKinds(tree, {subject, sibling}, {after, siblingAfter}))
            << "kind " << c.kind;
        EXPECT_EQ(CPassedOn::Count(WM_CHAR), c.consumed ? 0 : 1) << "kind " << c.kind;
        tree.DestroyWindow();
        host.DestroyWindow();
    }
}

TEST_F(TreeOptions, OtherCharactersGoToTheTreeViewUntouched) {
    const HTREEITEM check = Insert("check", TOI_CHECK_OFF);
    // The text starts with the typed letter so that the search finds it, and both items are check
    // boxes so that a stray toggle would show.
    const HTREEITEM next = Insert("x marks", TOI_CHECK_OFF);
    m_tree.SelectItem(check);
    Type('x');  // the tree view's incremental search moves the selection
    EXPECT_TRUE(HaveKinds(m_tree, {check, next}, {TOI_CHECK_OFF, TOI_CHECK_OFF}));
    EXPECT_EQ(m_tree.GetSelectedItem(), next);
}

TEST_F(TreeOptions, CheckRadioItemOnOneOf256RadiosChecksExactlyThatOneWithRedrawOffForTheWalk) {
    const HTREEITEM root = Insert("root", TOI_MAGNIFIER);
    const std::vector<HTREEITEM> items = InsertChildren(root, std::vector<int>(256, TOI_RADIO_OFF));
    std::vector<int> expected(256, TOI_RADIO_OFF);
    expected[200] = TOI_RADIO_ON;
    {
        // Recording starts after the 256 insertions, so the log holds just what CheckRadioItem
        // sends. The block removes the hook before the images are read back.
        SentMessages sent(m_tree.m_hWnd);
        EXPECT_TRUE(m_tree.CheckRadioItem(items[200]));
        const auto& log = SentMessages::s_messages;
        std::vector<std::size_t> redraws, sets;
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].message == WM_SETREDRAW)
                redraws.push_back(i);
            if (log[i].message == TVM_SETITEMA)
                sets.push_back(i);
        }
        // Redraw must go off once and on once. A missing second message would leave the tree
        // unpainted afterwards, and a pair for each item would lose the gain of a single repaint.
        ASSERT_EQ(redraws.size(), 2u);
        EXPECT_EQ(log[redraws[0]].wParam, static_cast<WPARAM>(FALSE));
        EXPECT_EQ(log[redraws[1]].wParam, static_cast<WPARAM>(TRUE));
        // One set message goes out per child, including the 255 radios that were unchecked already
        // and stay so. The first must come after redraw goes off and the last before it comes back
        // on.
        ASSERT_EQ(sets.size(), 256u);
        EXPECT_GT(sets.front(), redraws[0]);
        EXPECT_LT(sets.back(), redraws[1]);
        for (std::size_t i : sets) {
            // The mask names the two image fields and nothing else, so text, item data and state
            // survive the rewrite. Both get the same index, which keeps the picture from changing
            // when the item is selected.
            EXPECT_EQ(log[i].mask, static_cast<UINT>(TVIF_IMAGE | TVIF_SELECTEDIMAGE));
            EXPECT_TRUE(log[i].sameImages);
        }
    }
    EXPECT_TRUE(HaveKinds(m_tree, items, expected));
    int position = -1;
    HTREEITEM found = nullptr;
    // The position counts the parent's children from 0, so it matches the index in the vector.
    EXPECT_TRUE(m_tree.FindCheckedRadio(root, position, found));
    EXPECT_EQ(position, 200);
    EXPECT_EQ(found, items[200]);
}

// The chosen item becomes TOI_RADIO_ON whatever it was. Among its siblings, enabled radios stay
// enabled and are unchecked, and the rest, such as the check boxes and the edit item, become
// TOI_RADIO_OFF_DISABLED.
TEST_F(TreeOptions,
       CheckRadioItemEnablesTheChosenRadioAndDisablesEverySiblingThatIsNoEnabledRadio) {
    const HTREEITEM group = Insert("group", TOI_WINDOW);
    const std::vector<HTREEITEM> items =
        InsertChildren(group, {TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED, TOI_RADIO_ON_DISABLED,
                               TOI_CHECK_OFF, TOI_CHECK_ON_DISABLED, TOI_EDIT, TOI_RADIO_OFF});
    EXPECT_TRUE(m_tree.CheckRadioItem(items[1]));
    EXPECT_TRUE(
        HaveKinds(m_tree, items,
                  {TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF_DISABLED,
                   TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF_DISABLED, TOI_RADIO_OFF}));
    // The first call has enabled items[1], so the second one leaves it as an enabled, unchecked
    // radio and does not disable it again. The change made by a call is lasting.
    EXPECT_TRUE(
        m_tree.CheckRadioItem(items[2]));  // a checked-disabled radio, now disabled-unchecked
    EXPECT_TRUE(HaveKinds(m_tree, {items[0], items[1], items[2]},
                          {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_ON}));
}

// Positions count from 0 over the children. One that matches no child, such as 5 with five
// children, 1000 or -1, still rewrites the group and returns TRUE: the old mark is cleared,
// disabled and non-radio children become TOI_RADIO_OFF_DISABLED, and nothing is checked. Position
// 4 turns the check box itself into the checked radio.
TEST_F(TreeOptions, CheckRadioAtChecksThePositionAndNoneOutsideTheChildren) {
    struct Case {
        int position;
        std::vector<int> after;
    };
    const std::vector<int> before = {TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF,
                                     TOI_RADIO_ON_DISABLED, TOI_CHECK_ON};
    const Case cases[] = {
        {0,
         {TOI_RADIO_ON, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
          TOI_RADIO_OFF_DISABLED}},
        {2,
         {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED,
          TOI_RADIO_OFF_DISABLED}},
        {3, {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF_DISABLED}},
        {4, {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED, TOI_RADIO_ON}},
        {5,
         {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
          TOI_RADIO_OFF_DISABLED}},
        {1000,
         {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
          TOI_RADIO_OFF_DISABLED}},
        {-1,
         {TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED,
          TOI_RADIO_OFF_DISABLED}},
    };
    for (const Case& c : cases) {
        // A new group for each case is needed because the rewrite loses the original kinds: a
        // check box cannot be recovered from the disabled radio it became.
        const HTREEITEM group = Insert("group", TOI_WINDOW);
        const std::vector<HTREEITEM> items = InsertChildren(group, before);
        EXPECT_TRUE(m_tree.CheckRadioAt(group, c.position));
        EXPECT_TRUE(HaveKinds(m_tree, items, c.after)) << "position " << c.position;
        m_tree.DeleteItem(group);
    }
}

// The parent is itself a checked radio and has a checked sibling, which shows that both operations
// look at the children of the item given and not at the item or its own group.
TEST_F(TreeOptions, GroupOperationsOnAParentWithoutChildrenChangeNothing) {
    const HTREEITEM lonely = Insert("lonely", TOI_RADIO_ON);
    const HTREEITEM sibling = Insert("sibling", TOI_CHECK_ON);
    EXPECT_TRUE(m_tree.CheckRadioAt(lonely, 0));
    int position = -1;
    // The outputs start at values the call must replace: position goes from -1 to 0, the number of
    // children, and the handle from an existing item to null.
    HTREEITEM found = sibling;
    EXPECT_FALSE(m_tree.FindCheckedRadio(lonely, position, found));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(HaveKinds(m_tree, {lonely, sibling}, {TOI_RADIO_ON, TOI_CHECK_ON}));
}

// The search stops at the first checked radio, so with a checked disabled radio at 1 and a checked
// enabled one at 2 it gives 1. Checked boxes do not count. When nothing is found the position is
// the number of children, 4 in the last case.
TEST_F(TreeOptions, FindCheckedRadioGivesTheFirstCheckedChildEnabledOrNot) {
    struct Case {
        std::vector<int> kinds;
        BOOL found;
        int position;
    };
    const Case cases[] = {
        {{TOI_RADIO_OFF, TOI_RADIO_OFF, TOI_RADIO_ON, TOI_RADIO_OFF}, TRUE, 2},
        {{TOI_RADIO_OFF, TOI_RADIO_ON_DISABLED, TOI_RADIO_ON}, TRUE, 1},
        {{TOI_RADIO_ON, TOI_RADIO_ON}, TRUE, 0},
        {{TOI_CHECK_ON, TOI_CHECK_ON_DISABLED, TOI_RADIO_OFF, TOI_RADIO_OFF_DISABLED}, FALSE, 4},
    };
    for (const Case& c : cases) {
        const HTREEITEM group = Insert("group", TOI_WINDOW);
        const std::vector<HTREEITEM> items = InsertChildren(group, c.kinds);
        int position = -1;
        HTREEITEM found = nullptr;
        EXPECT_EQ(m_tree.FindCheckedRadio(group, position, found), c.found);
        EXPECT_EQ(position, c.position);
        // The vector is indexed only when a radio was found; otherwise the position equals its
        // size and would read past the end.
        EXPECT_EQ(found, c.found ? items[static_cast<std::size_t>(c.position)] : nullptr);
        EXPECT_TRUE(HaveKinds(m_tree, items, c.kinds));  // reading changes nothing
        m_tree.DeleteItem(group);
    }
}

TEST_F(TreeOptions, IsRadioCheckedByImageAndFalseForAnItemThatIsGone) {
    // The loop relies on the kinds being consecutive values from TOI_CHECK_OFF to TOI_COMBO, so a
    // kind added outside that range would not be tested.
    for (int kind = TOI_CHECK_OFF; kind <= TOI_COMBO; ++kind) {
        const HTREEITEM item = Insert("item", kind);
        // The start value 2 is neither TRUE nor FALSE, so the comparison fails if the call does
        // not write its result.
        BOOL checked = 2;
        EXPECT_TRUE(m_tree.IsRadioChecked(item, checked));
        EXPECT_EQ(checked, kind == TOI_RADIO_ON || kind == TOI_RADIO_ON_DISABLED ? TRUE : FALSE)
            << kind;
    }
    const HTREEITEM gone = Insert("gone", TOI_RADIO_ON);
    m_tree.DeleteItem(gone);
    // The return value says whether the item could be read, and the output says whether it is
    // checked. Starting at TRUE proves that a failed call resets the output, for a deleted item
    // here and for a null handle below.
    BOOL checked = TRUE;
    EXPECT_FALSE(m_tree.IsRadioChecked(gone, checked));
    EXPECT_FALSE(checked);
    checked = TRUE;
    EXPECT_FALSE(m_tree.IsRadioChecked(nullptr, checked));
    EXPECT_FALSE(checked);
}
