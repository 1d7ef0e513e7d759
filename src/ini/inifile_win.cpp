#include <windows.h>

#include "ini/inifile.h"
#include "platform/fileerror.h"
#include "platform/inputfile.h"

namespace platform {
namespace {

// Reads `h` to its end; with `limit`, at most IniFile::kMaxFileSize bytes.
bool ReadHandle(HANDLE h, bool limit, std::string& bytes, std::string& why) {
    char chunk[65536];
    DWORD n = 0;
    for (;;) {
        if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                return true;  // the writer of a pipe closed it: its end
            }
            why = SystemErrorText(static_cast<long>(error));
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (limit && bytes.size() + n > IniFile::kMaxFileSize) {
            why = "larger than 64 MiB";
            return false;
        }
        bytes.append(chunk, n);
    }
}

}  // namespace

// A reader lets a replace of the file go ahead (FILE_SHARE_DELETE): the replace takes the
// name, the reader keeps the content it opened; the open waits out the moment of a replace.
IniFile IniFile::FromFile(const std::string& path) {
    HANDLE h = static_cast<HANDLE>(OpenForReading(path));
    if (h == INVALID_HANDLE_VALUE) {
        return IniFile();
    }
    std::string bytes, why;
    const bool ok = ReadHandle(h, false, bytes, why);
    CloseHandle(h);
    return ok ? FromOwnedBytes(std::move(bytes)) : IniFile();
}

IniFile IniFile::FromFile(const std::string& path, std::string& why) {
    why.clear();
    HANDLE h = static_cast<HANDLE>(OpenForReading(path));
    if (h == INVALID_HANDLE_VALUE) {
        why = SystemErrorText(static_cast<long>(GetLastError()));
        return IniFile();
    }
    std::string bytes;
    bool ok = false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "not a regular file";
    } else {
        ok = ReadHandle(h, true, bytes, why);
    }
    CloseHandle(h);
    return ok ? FromOwnedBytes(std::move(bytes)) : IniFile();
}

IniFile IniFile::FromStandardInput(std::string& why) {
    why.clear();
    std::string bytes;
    if (!ReadHandle(GetStdHandle(STD_INPUT_HANDLE), true, bytes, why)) {
        return IniFile();
    }
    return FromOwnedBytes(std::move(bytes));
}

}  // namespace platform
