/*
 * Ties window handles to C++ objects and routes their messages. StaticWindowProc finds the object
 * and calls Dispatch, which records the current message and catches exceptions around WindowProc;
 * that tries reflection, then DispatchToMap, then DefWindowProc. Bind and Unbind change the
 * handle, the earlier procedure and the window property together. CreateEx passes a new object to
 * its window's first message through t_pWndInit, which is kept per thread.
 */
#include "framework/wnd.h"

#include <exception>
#include <vector>

#include "platform/fileerror.h"
#include "platform/message.h"

namespace framework {
namespace {

constexpr char kObjectProperty[] = "BrantelWndObject";
constexpr char kOwnClass[] = "BrantelWnd";

// The object whose window CreateEx is creating: the first message binds to it.
thread_local CWnd* t_pWndInit = nullptr;

// WM_COMMAND from a menu or accelerator has a zero lParam; from a control it holds the control's
// handle.
bool IsNotificationFromControl(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY || (message == WM_COMMAND && lParam != 0);
}

HWND NotificationSender(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom
                                : reinterpret_cast<HWND>(lParam);
}

bool Matches(const MessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) {
    if (entry.message != message) {
        return false;
    }
    switch (message) {
        case WM_COMMAND:
            // The low word is the id, the high word the code: wParam 0x00010065 matches an entry
            // for id 101 and code 1.
            return entry.id == LOWORD(wParam) &&
                   (entry.code == ANY_NOTIFICATION_CODE || entry.code == HIWORD(wParam));
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            return entry.id == header->idFrom && entry.code == header->code;
        }
        case WM_REFLECT_BASE + WM_COMMAND:
            return entry.code == HIWORD(wParam);
        case WM_REFLECT_BASE + WM_NOTIFY:
            return entry.code == reinterpret_cast<const NMHDR*>(lParam)->code;
        default:
            return true;
    }
}

}  // namespace

IMPLEMENT_RUNTIME_CLASS(CWnd, CObject)

const MessageMap& CWnd::GetThisMessageMap() {
    static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return map;
}

CWnd::~CWnd() {
    // Derived parts are already destroyed here, so messages sent by DestroyWindow reach only
    // CWnd's own virtuals. WM_NCDESTROY normally unbinds the object on the way.
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hWnd != nullptr) {  // a window that refused to go: never leave it pointing at us
        Unbind();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd ? static_cast<CWnd*>(::GetPropA(hWnd, kObjectProperty)) : nullptr;
}

void CWnd::Bind(HWND hWnd, WNDPROC super) {
    m_hWnd = hWnd;
    m_pfnSuper = super;
    ::SetPropA(hWnd, kObjectProperty, this);
}

void CWnd::Unbind() {
    ::RemovePropA(m_hWnd, kObjectProperty);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (m_hWnd != nullptr || hWnd == nullptr || FromHandlePermanent(hWnd) != nullptr) {
        return FALSE;
    }
    const WNDPROC super = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    // Bound before the procedure is swapped, so that StaticWindowProc finds the object from the
    // first message on.
    Bind(hWnd, super);
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWindowProc));
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

LPCSTR CWnd::OwnWindowClass() {
    // Runs once, on the first call; a failed registration is remembered too, and later calls keep
    // returning null.
    static const ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &StaticWindowProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kOwnClass;
        return ::RegisterClassA(&wc);
    }();
    return atom ? kOwnClass : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    if (m_hWnd != nullptr) {
        return FALSE;
    }
    // Saved because handlers running inside CreateWindowExA may create windows themselves.
    // Restoring it afterwards also drops this object when no first message claimed it, as with a
    // system class or a failed creation.
    CWnd* const previous = t_pWndInit;
    t_pWndInit = this;
    const HWND parentWnd = parent ? parent->m_hWnd : nullptr;
    const HMENU menu =
        (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    HWND hWnd = ::CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parentWnd, menu,
                                  ::GetModuleHandleA(nullptr), param);
    t_pWndInit = previous;
    if (hWnd == nullptr) {
        return FALSE;
    }
    if (m_hWnd == nullptr) {  // a system class: its procedure is not ours, subclass it now
        // Messages sent during creation, WM_CREATE among them, have already gone to the system
        // procedure without passing this object's map.
        SubclassWindow(hWnd);
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

std::string CWnd::GetWindowText() const {
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // One byte more for the NUL, which the resize drops: "abc" needs 4 bytes and copied is 3.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(m_hWnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

bool CWnd::DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageEntry* entry = map->entries; entry->thunk != nullptr; ++entry) {
            if (Matches(*entry, message, wParam, lParam)) {
                // The first matching entry settles the search even when its thunk returns false:
                // no later entry or base map is tried, and the caller goes on as if unhandled.
                return entry->thunk(*this, wParam, lParam, result);
            }
        }
    }
    return false;
}

bool CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Restored on every way out: an exception from the handler is caught by the
    // parent's dispatch, and this object goes on with its own current message.
    struct Restore {
        CurrentMessage& current;
        CurrentMessage saved;
        ~Restore() { current = saved; }
    } restore{m_current, m_current};
    // Holds the message without the reflection offset, so Default() in the handler passes on plain
    // WM_NOTIFY or WM_COMMAND.
    m_current = {message, wParam, lParam};
    return DispatchToMap(WM_REFLECT_BASE + message, wParam, lParam, result);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (IsNotificationFromControl(message, lParam)) {
        const HWND sender = NotificationSender(message, lParam);
        CWnd* child = FromHandlePermanent(sender);
        // The parent test keeps a notification that was forwarded to another window from being
        // reflected there again.
        if (child != nullptr && child != this && ::GetParent(sender) == m_hWnd &&
            child->OnChildNotify(message, wParam, lParam, &result)) {
            return result;
        }
    }
    if (DispatchToMap(message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler can cause another message to this same object and re-enter here; restoring the
    // outer message keeps Default() right afterwards. After an exception the result stays 0.
    const CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    try {
        result = WindowProc(message, wParam, lParam);
    } catch (...) {
        ReportDispatchException(m_hWnd);
    }
    m_current = saved;
    return result;
}

LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr && t_pWndInit != nullptr) {
        // The first message of a window of our own class that CreateEx is making.
        wnd = t_pWndInit;
        // Cleared before any of the object's code runs, so a window created from there does not
        // bind to this object.
        t_pWndInit = nullptr;
        wnd->Bind(hWnd, nullptr);
        wnd->PreSubclassWindow();
    }
    if (wnd == nullptr) {
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    const LRESULT result = wnd->Dispatch(message, wParam, lParam);
    if (message == WM_NCDESTROY && wnd->m_hWnd == hWnd) {
        // Read before Unbind clears it. PostNcDestroy comes last and the object is not touched
        // after it, so an override may delete the object.
        const WNDPROC super = wnd->m_pfnSuper;
        if (super != nullptr) {
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        }
        wnd->Unbind();
        wnd->PostNcDestroy();
    }
    return result;
}

void ReportDispatchException(HWND owner) {
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type; with
        // none active, this would end the program.
        throw;
    } catch (const platform::CFileException& e) {
        platform::ShowMessage(owner, platform::DescribeFileError(e), platform::MessageIcon::stop);
    } catch (const std::exception& e) {
        platform::ShowMessage(owner, std::string("An unexpected error occurred: ") + e.what(),
                              platform::MessageIcon::stop);
    } catch (...) {
        platform::ShowMessage(owner, "An unexpected error occurred.", platform::MessageIcon::stop);
    }
}

}  // namespace framework
