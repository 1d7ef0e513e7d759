// Exclusive in-place access to an existing target file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fileerror.h"

namespace platform {

// An existing file opened for reading and writing with nobody else sharing it. Open
// never creates or truncates a file. Seek and Write raise CFileException; the file is
// closed by Close or the destructor, also when one of them raised. Move-only.
//
// Windows: CreateFileA(GENERIC_READ|GENERIC_WRITE, share mode 0, OPEN_EXISTING,
// FILE_ATTRIBUTE_NORMAL). POSIX: open(O_RDWR) without O_CREAT, then
// flock(LOCK_EX|LOCK_NB), so a second opener that also locks is refused.
class TargetFile {
public:
    TargetFile() = default;
    ~TargetFile();
    TargetFile(TargetFile&& other) noexcept;
    TargetFile& operator=(TargetFile&& other) noexcept;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // False when the file cannot be opened: missing, a directory, no permission,
    // read-only, or held by another opener. `name` is used as given (absolute, or
    // relative to the current directory).
    bool Open(const std::string& name);
    bool IsOpen() const;

    // Sets the position to `offset` bytes from the start of the file.
    void Seek(std::uint64_t offset);

    // Writes all `size` bytes at the position. A short write the system reports as
    // success raises the cause diskFull with no system error code.
    void Write(const void* data, std::size_t size);

    // Reads up to `size` bytes at the position; returns how many were read.
    std::size_t Read(void* data, std::size_t size);

    void Close();

private:
    std::string m_strName;
#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace platform
