// Message maps as data: per class a table of entries (message, notification code,
// control id, typed handler), chained to the base class's table. Handlers have typed
// signatures; the entry's thunk decodes wParam/lParam for them.
//
//   // in the class body
//   DECLARE_MESSAGE_MAP()
//   void OnLButtonDown(UINT flags, POINT point);  // called when ...
//
//   // in the source file
//   BEGIN_MESSAGE_MAP(CMyTree, CTreeCtrl)
//       ON_WM_LBUTTONDOWN()
//       ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CMyTree::OnSelChanged)
//   END_MESSAGE_MAP()
#pragma once

#include <windows.h>

namespace framework {

class CWnd;

// Reflected notifications are looked up under this offset plus the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// The code of a WM_COMMAND entry that takes every notification code of its control id.
constexpr UINT ANY_NOTIFICATION_CODE = 0xFFFFFFFFu;

// Handles one message; returns false to say it did not (the dispatch goes on).
using MessageThunk = bool (*)(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageEntry {
    UINT message;  // 0 with a null thunk ends a table
    UINT code;     // notification code (WM_COMMAND, WM_NOTIFY and their reflections)
    UINT id;       // control id (WM_COMMAND, WM_NOTIFY); unused for reflections
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* base;       // null for CWnd
    const MessageEntry* entries;  // ends with an entry whose thunk is null
};

namespace msgmap {

template <class M>
struct ClassOf;
template <class T, class R, class... A>
struct ClassOf<R (T::*)(A...)> {
    using type = T;
};
template <auto M>
using ClassOfT = typename ClassOf<decltype(M)>::type;

// Signed client coordinates of a mouse message.
inline POINT PointFromLParam(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

template <auto M>
ClassOfT<M>& Self(CWnd& self) {
    return static_cast<ClassOfT<M>&>(self);
}

// void OnX()
template <auto M>
bool Void(CWnd& self, WPARAM, LPARAM, LRESULT* result) {
    (Self<M>(self).*M)();
    *result = 0;
    return true;
}

// void OnLButtonDown(UINT flags, POINT point), also for the other mouse buttons.
template <auto M>
bool Mouse(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (Self<M>(self).*M)(static_cast<UINT>(wParam), PointFromLParam(lParam));
    *result = 0;
    return true;
}

// void OnChar(UINT ch, UINT repeatCount, UINT flags)
template <auto M>
bool Key(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (Self<M>(self).*M)(static_cast<UINT>(wParam), static_cast<UINT>(LOWORD(lParam)),
                       static_cast<UINT>(HIWORD(lParam)));
    *result = 0;
    return true;
}

// void OnVScroll(UINT code, UINT position, HWND scrollBar)
template <auto M>
bool Scroll(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (Self<M>(self).*M)(static_cast<UINT>(LOWORD(wParam)), static_cast<UINT>(HIWORD(wParam)),
                       reinterpret_cast<HWND>(lParam));
    *result = 0;
    return true;
}

// void OnSysCommand(UINT id, LPARAM lParam)
template <auto M>
bool SysCommand(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (Self<M>(self).*M)(static_cast<UINT>(wParam), lParam);
    *result = 0;
    return true;
}

// HCURSOR OnQueryDragIcon()
template <auto M>
bool QueryDragIcon(CWnd& self, WPARAM, LPARAM, LRESULT* result) {
    *result = reinterpret_cast<LRESULT>((Self<M>(self).*M)());
    return true;
}

// LRESULT OnMessage(WPARAM, LPARAM): any message, undecoded.
template <auto M>
bool Raw(CWnd& self, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = (Self<M>(self).*M)(wParam, lParam);
    return true;
}

// void OnNotify(NMHDR* header, LRESULT* result): WM_NOTIFY, direct or reflected.
template <auto M>
bool Notify(CWnd& self, WPARAM, LPARAM lParam, LRESULT* result) {
    *result = 0;
    (Self<M>(self).*M)(reinterpret_cast<NMHDR*>(lParam), result);
    return true;
}

// bool OnNotifyEx(NMHDR* header, LRESULT* result): a reflected notification that the
// handler may leave to the parent's map as well by returning false.
template <auto M>
bool NotifyEx(CWnd& self, WPARAM, LPARAM lParam, LRESULT* result) {
    *result = 0;
    return (Self<M>(self).*M)(reinterpret_cast<NMHDR*>(lParam), result);
}

}  // namespace msgmap
}  // namespace framework

// The macros are laid out by hand, as tables.
// clang-format off
#define DECLARE_MESSAGE_MAP()                                                 \
protected:                                                                    \
    static const ::framework::MessageMap& GetThisMessageMap();                \
    const ::framework::MessageMap* GetMessageMap() const override {           \
        return &GetThisMessageMap();                                          \
    }

#define BEGIN_MESSAGE_MAP(Class, Base)                              \
    const ::framework::MessageMap& Class::GetThisMessageMap() {     \
        using ThisClass [[maybe_unused]] = Class;                   \
        using BaseClass = Base;                                     \
        static const ::framework::MessageEntry entries[] = {

#define END_MESSAGE_MAP()                                                            \
    {0, 0, 0, nullptr}};                                                             \
    static const ::framework::MessageMap map = {&BaseClass::GetThisMessageMap(), entries}; \
    return map;                                                                      \
    }

#define ON_MESSAGE(msg, handler) {msg, 0, 0, &::framework::msgmap::Raw<handler>},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN, 0, 0, &::framework::msgmap::Mouse<&ThisClass::OnLButtonDown>},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, &::framework::msgmap::Key<&ThisClass::OnChar>},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, &::framework::msgmap::Scroll<&ThisClass::OnVScroll>},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, &::framework::msgmap::Scroll<&ThisClass::OnHScroll>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, &::framework::msgmap::Void<&ThisClass::OnDestroy>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &::framework::msgmap::Void<&ThisClass::OnPaint>},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, &::framework::msgmap::SysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, &::framework::msgmap::QueryDragIcon<&ThisClass::OnQueryDragIcon>},
// WM_COMMAND with notification code `code` from control (or menu item) `id`.
#define ON_COMMAND_CODE(code, id, handler) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), &::framework::msgmap::Void<handler>},
#define ON_COMMAND(id, handler) ON_COMMAND_CODE(0, id, handler)
// WM_COMMAND with any notification code from control `id`; the handler gets it undecoded:
// LRESULT OnX(WPARAM, LPARAM).
#define ON_COMMAND_ANY_CODE(id, handler)                                              \
    {WM_COMMAND, ::framework::ANY_NOTIFICATION_CODE, static_cast<UINT>(id),           \
     &::framework::msgmap::Raw<handler>},
#define ON_BN_CLICKED(id, handler) ON_COMMAND_CODE(BN_CLICKED, id, handler)
#define ON_NOTIFY(code, id, handler) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), &::framework::msgmap::Notify<handler>},
// A WM_COMMAND notification with `code` this control sent to its parent, reflected back.
#define ON_CONTROL_REFLECT(code, handler)                                             \
    {::framework::WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0,           \
     &::framework::msgmap::Void<handler>},
// A reflected notification whose handler returns whether the parent's map is spared it.
#define ON_NOTIFY_REFLECT_EX(code, handler)                                           \
    {::framework::WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0,            \
     &::framework::msgmap::NotifyEx<handler>},
// A notification this control sent to its parent, reflected back to it.
#define ON_NOTIFY_REFLECT(code, handler)                                              \
    {::framework::WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0,            \
     &::framework::msgmap::Notify<handler>},
// clang-format on
