/*
 * Translates GetLastError codes into text and into the platform-independent causes. The text is
 * fetched from the system, copied, and trimmed so that callers can put it inside a sentence of
 * their own. The two functions are independent: a code that maps only to genericException can
 * still have a precise system text.
 */
#include <windows.h>

#include <string>

#include "platform/fileerror.h"

namespace platform {

std::string SystemErrorText(long osError) {
    const DWORD error = static_cast<DWORD>(osError);
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer and stores its address
    // in `text`, hence the cast of a pointer to the pointer. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // sequences such as %1 alone, as no arguments are passed for them.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n != 0 && text != nullptr ? std::string(text, n) : std::string();
    // The buffer belongs to this function and goes back through LocalFree, after the copy above
    // was made.
    if (text != nullptr) {
        LocalFree(text);
    }
    // "Access is denied.\r\n" loses the line feed, the carriage return and the full stop in turn,
    // leaving "Access is denied".
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    // A code the system has no message for still gives usable text, such as "system error 99999".
    return result.empty() ? "system error " + std::to_string(error) : result;
}

CFileException::Cause CFileException::CauseFromOsError(long osError) {
    switch (osError) {
        case NO_ERROR:
            return none;
        case ERROR_FILE_NOT_FOUND:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
            return invalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return removeCurrentDir;
        case ERROR_CANNOT_MAKE:
            return directoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return badSeek;
        case ERROR_CRC:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return hardIO;
        case ERROR_SHARING_VIOLATION:
            return sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        case ERROR_FILE_TOO_LARGE:
            return fileTooLarge;
        default:
            return genericException;
    }
}

}  // namespace platform
