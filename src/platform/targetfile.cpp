// The block write of a target file, the same on every platform: the old bytes are read
// first and put back when the write fails part-way.
#include "platform/targetfile.h"

namespace platform {

bool TargetFile::Refuse(long error, std::string text) {
    Close();
    m_lOpenError = error;
    m_strOpenError = std::move(text);
    return false;
}

bool TargetFile::RefuseKind(long error, std::string text) {
    Refuse(error, std::move(text));
    m_bKindRefused = true;
    return false;
}

void TargetFile::WriteBlock(std::uint64_t offset, const void* data, std::size_t size) {
    const bool undoable = m_kind != Kind::other;
    std::string old;
    std::uint64_t oldSize = 0;
    if (undoable) {
        if (m_kind == Kind::regular) {
            oldSize = Size();
        }
        Seek(offset);
        old.resize(size);
        old.resize(Read(old.data(), size));
    }
    Seek(offset);
    std::size_t written = 0;
    try {
        Write(data, size, written);
    } catch (CFileException& e) {
        if (written > 0) {
            e.m_nWritten = written;
            e.m_nBlock = size;
            e.m_undo = undoable && Restore(offset, old, oldSize, written)
                           ? CFileException::Undo::restored
                           : CFileException::Undo::failed;
        }
        throw;
    }
}

std::optional<CFileException> TargetFile::WriteBlockAndClose(std::uint64_t offset,
                                                             const void* data,
                                                             std::size_t size) noexcept {
    try {
        WriteBlock(offset, data, size);
        FlushAndClose();
        return std::nullopt;
    } catch (const CFileException& e) {
        Close();
        return e;
    }
}

std::optional<CFileException> TargetFile::ReadAt(std::uint64_t offset, std::size_t size,
                                                 std::string& bytes) noexcept {
    try {
        Seek(offset);
        bytes.resize(size);
        bytes.resize(Read(bytes.data(), size));
        return std::nullopt;
    } catch (const CFileException& e) {
        bytes.clear();
        Close();
        return e;
    }
}

bool TargetFile::Restore(std::uint64_t offset, const std::string& old, std::uint64_t oldSize,
                         std::size_t written) noexcept {
    try {
        // Only the bytes the write changed: past them the file still holds its old
        // bytes, which a write may not reach either (a file size limit, a full disk).
        const std::size_t changed = written < old.size() ? written : old.size();
        if (changed > 0) {
            Seek(offset);
            std::size_t put = 0;
            Write(old.data(), changed, put);
        }
        // A device keeps its size; a file the write grew goes back to its old end.
        if (m_kind == Kind::regular && Size() > oldSize) {
            Truncate(oldSize);
        }
        Flush();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace platform
