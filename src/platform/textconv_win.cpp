#include <windows.h>
#include <shellapi.h>

#include "platform/textconv.h"

namespace platform {

namespace {

// Appends `wide` to `out` as UTF-8.
void AppendUtf8(const std::wstring& wide, std::string& out) {
    if (wide.empty()) {
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data() + start,
                        size, nullptr, nullptr);
}

// `text` in code page `cp` as UTF-16; false when a byte sequence is not a character of
// that code page.
bool ToWide(UINT cp, std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) {
        return true;
    }
    const int n = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text.data(), n, nullptr, 0);
    if (size <= 0) {
        return false;
    }
    wide.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text.data(), n, wide.data(), size) == size;
}

// `wide` in the ANSI code page as the system converts a command line: a character the
// code page does not have becomes a look-alike or '?'.
std::string ThroughCodePage(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int n = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

std::string NativeToUtf8(std::string_view text) {
    std::wstring wide;
    if (!ToWide(CP_ACP, text, wide)) {
        // Bytes the ANSI code page has no character for: converted as well as it can.
        const int n = static_cast<int>(text.size());
        const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
        wide.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        if (size > 0) {
            MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), size);
        }
    }
    std::string out;
    AppendUtf8(wide, out);
    return out;
}

std::string ThroughProfileText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int n = static_cast<int>(text.size());
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
    if (wideSize <= 0) {
        return std::string(text);
    }
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), wideSize);
    std::string out = ThroughCodePage(wide);
    return out.empty() ? std::string(text) : out;
}

std::optional<std::string> ArgumentNotInCodePage() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> lost;
    // The program name is not an argument of the tool.
    for (int i = 1; i < count && !lost; ++i) {
        const std::wstring wide(args[i]);
        // Held when the narrow form, as the system makes it, reads back as the same text.
        std::wstring back;
        if (!ToWide(CP_ACP, ThroughCodePage(wide), back) || back != wide) {
            lost.emplace();
            AppendUtf8(wide, *lost);
        }
    }
    LocalFree(args);
    return lost;
}

}  // namespace platform
