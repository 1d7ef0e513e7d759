// CWnd: a C++ object bound to a Win32 window, with message maps as data.
//
// Binding: one static window procedure serves every bound window. A window made by
// CreateEx of one of our own classes binds to its object on its first message; a window
// of a system class (a dialog control, a tree view) is bound by subclassing it
// (SubclassWindow, SubclassDlgItem). The object is found from the window through one
// window property, nothing else. PreSubclassWindow runs once the object is bound and
// before it handles any message.
//
// Dispatch: a message first goes, when it is a notification (WM_NOTIFY, or WM_COMMAND
// from a control), to the sending control if that is a bound direct child and its map
// has a reflected entry for it; the parent's map sees it only when the child does not
// handle it. Then the class's map and its bases' maps, first match wins; an unmatched
// message reaches DefWindowProc (the window's original procedure). Exceptions never
// unwind through Windows: the static procedure reports a CFileException (stop icon,
// text naming the cause) and any other exception, and goes on.
#pragma once

#include <windows.h>

#include <string>

#include "framework/msgmap.h"
#include "framework/runtimeclass.h"

namespace framework {

class CWnd : public CObject {
    DECLARE_RUNTIME_CLASS(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to `hWnd`, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Binds this object to an existing window of any class. False when this object or
    // the window is already bound.
    BOOL SubclassWindow(HWND hWnd);
    // Binds this object to the control `id` of `parent`.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Creates a window bound to this object. A system class (EDIT, COMBOBOX,
    // SysTreeView32 ...) is subclassed right after creation.
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL DestroyWindow();

    // The class name registered for CreateEx of windows whose procedure is ours.
    static LPCSTR OwnWindowClass();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    void SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }
    std::string GetWindowText() const;
    CWnd* GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw, 0); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    void SetFont(HFONT font, BOOL redraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

    // The whole dispatch of one message; overriding it sees every message first.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Called with a notification this object sent to its parent; true when the object's
    // map handled it (its result in `result`), so the parent does not see it.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // Called when the object has been bound to its window, before it handles any message.
    virtual void PreSubclassWindow() {}
    // Called after the window got its last message (WM_NCDESTROY) and was forgotten.
    virtual void PostNcDestroy() {}

    // The window's original procedure on the given message.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc of the message being handled now.
    LRESULT Default();

    virtual const MessageMap* GetMessageMap() const { return &GetThisMessageMap(); }
    static const MessageMap& GetThisMessageMap();

    // Looks `message` up in the map chain; true and the result when an entry handled it.
    bool DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    friend LRESULT CALLBACK StaticWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK StaticDialogProc(HWND, UINT, WPARAM, LPARAM);
    void Bind(HWND hWnd, WNDPROC super);
    void Unbind();
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } m_current{};
};

INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The one window procedure of every bound window.
LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Reports an exception that reached the dispatch: a file error with a stop icon and a
// text naming its cause, anything else as an unexpected error.
void ReportDispatchException(HWND owner);

}  // namespace framework
