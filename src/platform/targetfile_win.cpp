#include <windows.h>

#include <utility>

#include "platform/targetfile.h"

namespace platform {

std::string SystemErrorText(long osError) {
    const DWORD error = static_cast<DWORD>(osError);
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n != 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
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
        default:
            return genericException;
    }
}

TargetFile::~TargetFile() {
    Close();
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : m_strName(std::move(other.m_strName)),
      m_lOpenError(other.m_lOpenError),
      m_strOpenError(std::move(other.m_strOpenError)),
      m_hFile(std::exchange(other.m_hFile, nullptr)) {}

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_strName = std::move(other.m_strName);
        m_lOpenError = other.m_lOpenError;
        m_strOpenError = std::move(other.m_strOpenError);
        m_hFile = std::exchange(other.m_hFile, nullptr);
    }
    return *this;
}

bool TargetFile::Refuse(long error, std::string text) {
    Close();
    m_lOpenError = error;
    m_strOpenError = std::move(text);
    return false;
}

bool TargetFile::Open(const std::string& name) {
    Close();
    m_lOpenError = 0;
    m_strOpenError.clear();
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return Refuse(static_cast<long>(error), error == ERROR_SHARING_VIOLATION
                                                    ? "the file is open in another process"
                                                    : SystemErrorText(static_cast<long>(error)));
    }
    m_hFile = h;
    m_strName = name;
    return true;
}

void TargetFile::Seek(std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(static_cast<HANDLE>(m_hFile),
                                     static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER) {
        const DWORD error = GetLastError();
        if (error != NO_ERROR) {
            throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                                 static_cast<long>(error), m_strName);
        }
    }
}

void TargetFile::Write(const void* data, std::size_t size) {
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(m_hFile), data, static_cast<DWORD>(size), &written,
                   nullptr)) {
        const DWORD error = GetLastError();
        throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                             static_cast<long>(error), m_strName);
    }
    if (written < size) {
        throw CFileException(CFileException::diskFull, 0, m_strName);
    }
}

std::size_t TargetFile::Read(void* data, std::size_t size) {
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(m_hFile), data, static_cast<DWORD>(size), &read, nullptr)) {
        return 0;
    }
    return read;
}

void TargetFile::FlushAndClose() {
    if (m_hFile == nullptr) {
        return;
    }
    HANDLE h = static_cast<HANDLE>(std::exchange(m_hFile, nullptr));
    DWORD error = NO_ERROR;
    // A console or pipe handle has nothing to flush.
    if (!FlushFileBuffers(h) && GetLastError() != ERROR_INVALID_HANDLE &&
        GetLastError() != ERROR_INVALID_FUNCTION) {
        error = GetLastError();
    }
    if (!CloseHandle(h) && error == NO_ERROR) {
        error = GetLastError();
    }
    if (error != NO_ERROR) {
        throw CFileException(CFileException::CauseFromOsError(static_cast<long>(error)),
                             static_cast<long>(error), m_strName);
    }
}

void TargetFile::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_hFile));
        m_hFile = nullptr;
    }
}

}  // namespace platform
