// The one window type portable code knows: an opaque owner for message boxes.
#pragma once

namespace platform {

// On Windows an HWND; on POSIX always null. Null means "no owner window".
using WindowHandle = void*;

}  // namespace platform
