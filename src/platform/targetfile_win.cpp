#include <windows.h>

#include <utility>

#include "platform/targetfile.h"

namespace platform {

TargetFile::~TargetFile() {
    Close();
}

TargetFile::TargetFile(TargetFile&& other) noexcept
    : m_strName(std::move(other.m_strName)),
      m_lOpenError(other.m_lOpenError),
      m_strOpenError(std::move(other.m_strOpenError)),
      m_bKindRefused(other.m_bKindRefused),
      m_kind(other.m_kind),
      m_hFile(std::exchange(other.m_hFile, nullptr)) {}

TargetFile& TargetFile::operator=(TargetFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_strName = std::move(other.m_strName);
        m_lOpenError = other.m_lOpenError;
        m_strOpenError = std::move(other.m_strOpenError);
        m_bKindRefused = other.m_bKindRefused;
        m_kind = other.m_kind;
        m_hFile = std::exchange(other.m_hFile, nullptr);
    }
    return *this;
}

namespace {

// A name in the device namespace: "\\.\PhysicalDrive1", "\\.\E:", "//./COM1".
bool IsDeviceName(const std::string& name) {
    // The size test demands at least one character after the four-character prefix, so the bare
    // prefix is no device name.
    return name.size() > 4 && (name[0] == '\\' || name[0] == '/') &&
           (name[1] == '\\' || name[1] == '/') && name[2] == '.' &&
           (name[3] == '\\' || name[3] == '/');
}

}  // namespace

bool TargetFile::Open(const std::string& name, TargetKinds kinds) {
    Close();
    m_lOpenError = 0;
    m_strOpenError.clear();
    m_bKindRefused = false;
    if (kinds == TargetKinds::regularFiles && IsDeviceName(name)) {
        return RefuseKind(ERROR_INVALID_PARAMETER, "a device, not a regular file");
    }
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
    // NUL, CON, COM1 and pipes are no disk files; the device namespace holds the disks.
    const DWORD type = GetFileType(h);
    if (kinds == TargetKinds::regularFiles && type != FILE_TYPE_DISK) {
        return RefuseKind(ERROR_INVALID_PARAMETER, type == FILE_TYPE_PIPE
                                                       ? "a pipe, not a regular file"
                                                       : "a character device, not a regular file");
    }
    m_kind = type != FILE_TYPE_DISK ? Kind::other
             : IsDeviceName(name)   ? Kind::blockDevice
                                    : Kind::regular;
    return true;
}

CFileException TargetFile::Failure(long error) const {
    return CFileException(CFileException::CauseFromOsError(error), error, m_strName);
}

void TargetFile::Seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(static_cast<HANDLE>(m_hFile), to, nullptr, FILE_BEGIN)) {
        throw Failure(static_cast<long>(GetLastError()));
    }
}

std::uint64_t TargetFile::Size() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(m_hFile), &size)) {
        throw Failure(static_cast<long>(GetLastError()));
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void TargetFile::Truncate(std::uint64_t size) {
    // SetEndOfFile cuts or extends the file at the current position, which is why the seek comes
    // first; the position stays at the new end.
    Seek(size);
    if (!SetEndOfFile(static_cast<HANDLE>(m_hFile))) {
        throw Failure(static_cast<long>(GetLastError()));
    }
}

// `written` is both input and output: with 100 on entry and a size of 300, writing starts at data
// + 100. It grows after each partial write, so it still tells how far the data got when an
// exception is thrown.
void TargetFile::Write(const void* data, std::size_t size, std::size_t& written) {
    const char* bytes = static_cast<const char*>(data);
    while (written < size) {
        DWORD n = 0;
        if (!WriteFile(static_cast<HANDLE>(m_hFile), bytes + written,
                       static_cast<DWORD>(size - written), &n, nullptr)) {
            throw Failure(static_cast<long>(GetLastError()));
        }
        // A successful call that wrote nothing would repeat forever, so it is reported as a full
        // disk.
        if (n == 0) {
            throw CFileException(CFileException::diskFull, 0, m_strName);
        }
        written += n;
    }
}

// Loops over short reads until `size` bytes are in; a result below `size` means the data ended.
std::size_t TargetFile::Read(void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        if (!ReadFile(static_cast<HANDLE>(m_hFile), bytes + done, static_cast<DWORD>(size - done),
                      &n, nullptr)) {
            const DWORD error = GetLastError();
            // The end of the file, or a pipe whose writer has gone, ends the data; bytes read so
            // far are still returned.
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
                break;
            }
            throw Failure(static_cast<long>(error));
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

void TargetFile::Flush() {
    // A console or pipe handle has nothing to flush.
    if (!FlushFileBuffers(static_cast<HANDLE>(m_hFile)) &&
        GetLastError() != ERROR_INVALID_HANDLE && GetLastError() != ERROR_INVALID_FUNCTION) {
        throw Failure(static_cast<long>(GetLastError()));
    }
}

// The handle is closed even when flushing fails, and the first error wins: a close error is kept
// only if the flush succeeded.
void TargetFile::FlushAndClose() {
    if (m_hFile == nullptr) {
        return;
    }
    long error = NO_ERROR;
    try {
        Flush();
    } catch (const CFileException& e) {
        error = e.m_lOsError;
    }
    // Cleared before closing, so the destructor cannot close the handle a second time after the
    // throw below.
    HANDLE h = static_cast<HANDLE>(std::exchange(m_hFile, nullptr));
    if (!CloseHandle(h) && error == NO_ERROR) {
        error = static_cast<long>(GetLastError());
    }
    if (error != NO_ERROR) {
        throw Failure(error);
    }
}

void TargetFile::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_hFile));
        m_hFile = nullptr;
    }
}

}  // namespace platform
