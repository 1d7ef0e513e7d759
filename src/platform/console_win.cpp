/*
 * Looks up the standard handle on each write and picks one of two paths: a console gets UTF-16
 * text, anything else the raw bytes. Both paths loop until the whole text is out or a call fails,
 * and the first failure stays in a slot per stream that WriteError reads.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/console.h"

namespace platform {

namespace {

HANDLE HandleOf(Stream stream) {
    return GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

long g_error[2] = {0, 0};

// Later errors don't replace the first. A zero code is stored as -1, because zero in the slot
// means no failure.
void NoteFailure(Stream stream, long error) {
    long& first = g_error[static_cast<int>(stream)];
    if (first == 0) {
        first = error != 0 ? error : -1;
    }
}

bool IsConsoleHandle(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a file or pipe gives false here.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void Write(Stream stream, std::string_view text) {
    const HANDLE handle = HandleOf(stream);
    // Tested before the handle, so writing nothing to a missing stream records no error.
    if (text.empty()) {
        return;
    }
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        NoteFailure(stream, static_cast<long>(ERROR_INVALID_HANDLE));
        return;
    }
    if (IsConsoleHandle(handle)) {
        const int n = static_cast<int>(text.size());
        // The first call only measures; the length is explicit, so no terminating null is counted.
        const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0);
        if (size > 0) {
            std::wstring wide(static_cast<std::size_t>(size), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, text.data(), n, wide.data(), size);
            for (std::size_t done = 0; done < wide.size();) {
                DWORD written = 0;
                // 20000 wide characters go out as 8192, 8192 and 3616 if each call takes its whole
                // chunk.
                const DWORD chunk =
                    static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
                if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) ||
                    written == 0) {
                    NoteFailure(stream, static_cast<long>(GetLastError()));
                    break;
                }
                done += written;
            }
        }
        return;
    }
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        // A call may take fewer bytes than offered, so the loop advances by `written`; stopping at
        // zero keeps it from running forever.
        if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0) {
            NoteFailure(stream, static_cast<long>(GetLastError()));
            break;
        }
        done += written;
    }
}

long WriteError(Stream stream) {
    return g_error[static_cast<int>(stream)];
}

bool IsConsole(Stream stream) {
    return IsConsoleHandle(HandleOf(stream));
}

}  // namespace platform
