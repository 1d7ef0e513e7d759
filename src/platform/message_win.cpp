/*
 * Shows messages in a modal box that uses the full text and ignores the one-line form.
 */
#include <windows.h>

#include "platform/message.h"
#include "platform/module.h"

namespace platform {

std::string AppDisplayName() {
    return ModuleBaseName(GetModulePath(), '\\');
}

void ShowPlatformMessage(WindowHandle owner, const std::string& caption, const std::string& text,
                         MessageIcon icon, const std::string&) {
    // MB_ICONSTOP is added for `stop`; otherwise the box has no icon.
    const UINT type = MB_OK | (icon == MessageIcon::stop ? MB_ICONSTOP : 0);
    MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), type);
}

}  // namespace platform
