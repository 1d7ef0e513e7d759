#include <windows.h>

#include "platform/cursor.h"

namespace platform {

BusyCursor::BusyCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {
    // The thread takes in its pending input (the pointer now over another window than the
    // one it was over) without removing a message: only then does the new cursor reach the
    // screen before the work it announces, not just GetCursor().
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
}

BusyCursor::~BusyCursor() {
    SetCursor(static_cast<HCURSOR>(m_hPrevious));
}

}  // namespace platform
