#include <windows.h>

#include "platform/filereplace.h"
#include "platform/inputfile.h"

namespace platform {
namespace {

// Reads from `h` until `size` bytes or the end; false on a read error.
bool ReadUpTo(HANDLE h, std::size_t size, std::string& bytes) {
    char chunk[4096];
    while (bytes.size() < size) {
        // Capped at the chunk size before the cast, so a large `size` cannot be cut by the
        // narrower DWORD.
        const DWORD want = static_cast<DWORD>(
            size - bytes.size() < sizeof chunk ? size - bytes.size() : sizeof chunk);
        DWORD n = 0;
        if (!ReadFile(h, chunk, want, &n, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE;  // the writer closed: the end
        }
        if (n == 0) {
            return true;
        }
        bytes.append(chunk, n);
    }
    return true;
}

}  // namespace

void* OpenForReading(const std::string& path) {
    for (DWORD waited = 0;; waited += 10) {
        const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            return h;
        }
        const DWORD error = GetLastError();
        const bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                             error == ERROR_LOCK_VIOLATION || error == ERROR_DELETE_PENDING;
        const bool vanished = error == ERROR_FILE_NOT_FOUND;
        if (!(passing && waited < 2000) && !(vanished && waited < 400)) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        Sleep(10);
    }
}

bool ReadInputBytes(const std::string& path, std::uint64_t offset, std::size_t size,
                    std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    const bool standardInput = path == "-";
    HANDLE h = standardInput ? GetStdHandle(STD_INPUT_HANDLE)
                             : CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Two failure values meet here: CreateFileA gives INVALID_HANDLE_VALUE, while GetStdHandle
    // gives null when the process has no standard input.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        why = SystemErrorText(static_cast<long>(GetLastError()));
        return false;
    }
    bool ok = true;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        ok = SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && ReadUpTo(h, size, bytes);
    } else {
        std::string skipped;
        ok = ReadUpTo(h, static_cast<std::size_t>(offset), skipped);
        // A stream that ends before the offset leaves `bytes` empty and still counts as success.
        if (ok && skipped.size() == offset) {
            ok = ReadUpTo(h, size, bytes);
        }
    }
    if (!ok) {
        // Must come before CloseHandle, which can replace the last error.
        why = SystemErrorText(static_cast<long>(GetLastError()));
    }
    // The standard input handle belongs to the whole process and stays open.
    if (!standardInput) {
        CloseHandle(h);
    }
    return ok;
}

}  // namespace platform
