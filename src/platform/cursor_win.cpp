/*
 * Sets the wait cursor and keeps the handle SetCursor returns for the destructor.
 */
#include <windows.h>

#include "platform/cursor.h"

namespace platform {

BusyCursor::BusyCursor() : m_hPrevious(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

BusyCursor::~BusyCursor() {
    SetCursor(static_cast<HCURSOR>(m_hPrevious));
}

}  // namespace platform
