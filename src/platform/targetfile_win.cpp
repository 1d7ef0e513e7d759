#include <windows.h>

#include <utility>

#include "platform/targetfile.h"

namespace platform {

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
    : m_strName(std::move(other.m_strName)), m_hFile(std::exchange(other.m_hFile, nullptr)) {}

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_strName = std::move(other.m_strName);
        m_hFile = std::exchange(other.m_hFile, nullptr);
    }
    return *this;
}

bool TargetFile::Open(const std::string& name) {
    Close();
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_hFile = h;
    m_strName = name;
    return true;
}

bool TargetFile::IsOpen() const {
    return m_hFile != nullptr;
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

void TargetFile::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_hFile));
        m_hFile = nullptr;
    }
}

}  // namespace platform
