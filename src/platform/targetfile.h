// Exclusive in-place access to an existing target file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fileerror.h"

namespace platform {

// Which files Open takes: any the system opens (the Windows dialog's targets), or only
// regular files, so that a mistyped device name is refused before it is written.
enum class TargetKinds { any, regularFiles };

// An existing file opened for reading and writing with nobody else sharing it. Open
// never creates or truncates a file. Seek, Read, WriteBlock and FlushAndClose raise
// CFileException; the file is closed by FlushAndClose, Close or the destructor, also when
// one of them raised. Move-only.
//
// Windows: CreateFileA(GENERIC_READ|GENERIC_WRITE, share mode 0, OPEN_EXISTING,
// FILE_ATTRIBUTE_NORMAL): refused while any other handle to the file is open, and
// nobody else opens it until it is closed.
//
// Linux comes as close to that as the system allows. open(O_RDWR) without O_CREAT, then:
//  - a write lease (F_SETLEASE, F_WRLCK), which the system grants only when no other
//    descriptor of the file is open anywhere: a file another process holds open (for
//    reading or writing, locked or not) is refused; while the lease is held, another
//    process that opens the file waits until it is closed (the system breaks a lease
//    that is kept longer than /proc/sys/fs/lease-break-time, 45 s by default);
//  - always, flock(LOCK_EX|LOCK_NB) and an open-file-description record lock over the
//    whole file (F_OFD_SETLK, F_WRLCK): a file another process holds either kind of lock
//    on (flock, lockf, fcntl) is refused, and neither kind can be taken while it is open.
// A lease is granted only to the file's owner or a caller with CAP_LEASE, on a regular
// file of a file system that has leases. Without one, a process that holds the file open
// without a lock is not seen and may write at the same time; the locks still keep out
// every process that locks. Another system sharing the file over the network is never seen.
class TargetFile {
public:
    TargetFile() = default;
    ~TargetFile();
    TargetFile(TargetFile&& other) noexcept;
    TargetFile& operator=(TargetFile&& other) noexcept;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // False when the file cannot be opened: missing, a directory, no permission,
    // read-only, or held by another opener, and with TargetKinds::regularFiles anything
    // that is not a regular file (a device, a FIFO, a socket; such a file is not opened at
    // all where the system tells its kind first); OpenError and OpenErrorText say why.
    // `name` is used as given (absolute, or relative to the current directory).
    bool Open(const std::string& name, TargetKinds kinds = TargetKinds::any);

    // Why the last Open failed: the system error (errno, GetLastError; 0 when it opened)
    // and a short text for people, such as "Permission denied" or "the file is locked by
    // another process".
    long OpenError() const { return m_lOpenError; }
    const std::string& OpenErrorText() const { return m_strOpenError; }

    // True when the last Open refused the file for its kind: TargetKinds::regularFiles
    // and a device, a FIFO or a socket. The file may well be there and writable.
    bool OpenRefusedKind() const { return m_bKindRefused; }

    // Sets the position to `offset` bytes from the start of the file.
    void Seek(std::uint64_t offset);

    // Writes all `size` bytes at `offset` so that a failure leaves the bytes there wholly
    // old: the old bytes are read first, and when a write fails after part of the block
    // has reached the file they are put back, and the old length where the write grew the
    // file; the raised error tells whether that worked (CFileException::m_undo). A write
    // the system ends without an error and without progress raises the cause diskFull
    // with no system error code. Regular files and block devices are undone; other
    // devices and pipes are neither read nor undone (a read may wait or take data away).
    void WriteBlock(std::uint64_t offset, const void* data, std::size_t size);

    // Reads up to `size` bytes at the position; returns how many were read, fewer only at
    // the end of the file. A failed read raises CFileException.
    std::size_t Read(void* data, std::size_t size);

    // Flushes what was written to the device (fsync, FlushFileBuffers) and closes the
    // file. A failure of either raises CFileException; the file is closed either way.
    void FlushAndClose();

    // Closes the file without flushing it and without reporting errors: for a file that
    // was only read, or after a failure.
    void Close();

    // The same steps for a caller that takes results: WriteBlock, then FlushAndClose;
    // and Seek, then Read into `bytes` (up to `size` bytes). The file error is the
    // result (nullopt: done) instead of being raised; the file is closed after a
    // failure, as it is after a raise.
    std::optional<CFileException> WriteBlockAndClose(std::uint64_t offset, const void* data,
                                                     std::size_t size) noexcept;
    std::optional<CFileException> ReadAt(std::uint64_t offset, std::size_t size,
                                         std::string& bytes) noexcept;

private:
    // Records why Open failed and returns false; RefuseKind for a file of a kind that
    // Open's `kinds` does not take.
    bool Refuse(long error, std::string text);
    bool RefuseKind(long error, std::string text);

    // Writes all `size` bytes at the position, counting in `written` what reached the file.
    void Write(const void* data, std::size_t size, std::size_t& written);

    // The length of the file, cutting it back to `size`, and flushing what was written
    // to the device.
    std::uint64_t Size();
    void Truncate(std::uint64_t size);
    void Flush();

    // Puts the first `written` bytes of `old` (those a failed write changed) back at
    // `offset` and cuts a regular file that has grown back to `oldSize`, flushed to the
    // device. False when any step failed.
    bool Restore(std::uint64_t offset, const std::string& old, std::uint64_t oldSize,
                 std::size_t written) noexcept;

    // The CFileException for the system error `error` on this file.
    CFileException Failure(long error) const;

    std::string m_strName;
    long m_lOpenError = 0;
    std::string m_strOpenError;
    bool m_bKindRefused = false;
    // What Open found the file to be.
    enum class Kind { regular, blockDevice, other };
    Kind m_kind = Kind::regular;
#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_nFd = -1;
    bool m_bLease = false;  // a write lease is held; the lease break signal is ignored
#endif
};

}  // namespace platform
