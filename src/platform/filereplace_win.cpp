/*
 * Replaces a file's content through a temporary file in the same folder, so the name leads to
 * either the old content or the new, not to a half-written mix. On top of that sits an edit in
 * steps: Open locks and reads the file, Replace swaps in new content if the file is still as it
 * was read, and ReadBack checks the result. The steps share one State, whose open handle carries
 * the lock and whose stamps tell one file, or one version of it, from another. Replace and
 * ReadBack rely on the path that Open stored.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/filereplace.h"
#include "platform/fullpath.h"

namespace platform {
namespace {

// The result is passed to GetTempFileNameA as a folder: "C:\\a\\b" cuts at 4 and gives "C:\\a",
// "C:\\x" cuts at 2 and gives "C:\\", and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        // "C:x" is relative to the current folder of drive C.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    }
    // A root ("\\x", "C:\\x") keeps its separator.
    if (cut == 0 || (cut == 2 && path[1] == ':')) {
        return path.substr(0, cut + 1);
    }
    return path.substr(0, cut);
}

// Removes the temporary file unless it was moved into place.
struct TempName {
    char path[MAX_PATH] = {};
    // Set once the file exists on disk; before that the destructor has nothing to delete.
    bool live = false;
    ~TempName() {
        if (live) {
            DeleteFileA(path);
        }
    }
};

}  // namespace

FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content) {
    // ReplaceFile is given full paths: with a relative one it may fail ("the directory
    // name is invalid") where the same names work for every other call.
    const std::string full = AbsolutePath(path);
    const std::string& target = full.empty() ? path : full;
    const DWORD attributes = GetFileAttributesA(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD error = GetLastError();
        // Only a missing file counts as new. Other errors, a missing folder among them, end here
        // before a temporary file is made.
        if (error != ERROR_FILE_NOT_FOUND) {
            return FileReplaceFailure("look up " + path, error);
        }
    }
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return FileReplaceFailure("replace " + path, 0, "not a regular file");
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return FileReplaceFailure("write " + path, ERROR_ACCESS_DENIED, "the file is read-only");
    }
    const std::string folder = FolderOf(target);
    TempName temp;
    // With 0 as the number, the call picks a free name and creates the empty file itself. Using
    // the target's folder keeps both names on one volume, so the last step is a rename and not a
    // copy.
    if (GetTempFileNameA(folder.c_str(), "brt", 0, temp.path) == 0) {
        return FileReplaceFailure("create a new file in " + folder, GetLastError());
    }
    temp.live = true;
    HANDLE h = CreateFileA(temp.path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return FileReplaceFailure("create a new file in " + folder, GetLastError());
    }
    std::size_t done = 0;
    // WriteFile takes a 32-bit length, so large content goes out in pieces: 2.5 GiB is written as
    // 1, 1 and 0.5 GiB. Empty content skips the loop and leaves an empty file.
    while (done < content.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, content.data() + done, chunk, &written, nullptr) || written == 0) {
            // A write that takes no bytes and reports no error is treated as a full disk; without
            // this the loop would not advance.
            const DWORD error =
                written == 0 && GetLastError() == NO_ERROR ? ERROR_DISK_FULL : GetLastError();
            // Closed before the return, because the handle shares nothing and TempName could not
            // delete the file while it is open.
            CloseHandle(h);
            return FileReplaceFailure("write the new content of " + path, error);
        }
        done += written;
    }
    // Flushed before the rename, so that the name does not reach the new file ahead of its data.
    if (!FlushFileBuffers(h)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return FileReplaceFailure("flush the new content of " + path + " to the device", error);
    }
    if (!CloseHandle(h)) {
        return FileReplaceFailure("close the new content of " + path, GetLastError());
    }
    // ReplaceFileA keeps the old file's attributes and security; a new file has none.
    // A program that has the old file open without letting it be deleted (a reader of
    // another kind, a virus scanner) holds the replace up for a moment: it is tried again
    // for about two seconds. Both failures leave both files as they were.
    BOOL moved = FALSE;
    // At most 201 tries with 200 sleeps of 10 ms between them, which makes the two seconds.
    // ReplaceFileA needs an existing target, so a new file is moved instead.
    for (int attempt = 0;; ++attempt) {
        moved = exists ? ReplaceFileA(target.c_str(), temp.path, nullptr, REPLACEFILE_WRITE_THROUGH,
                                      nullptr, nullptr)
                       : MoveFileExA(temp.path, target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        const DWORD error = moved ? NO_ERROR : GetLastError();
        if (moved || attempt >= 200 ||
            (error != ERROR_SHARING_VIOLATION && error != ERROR_UNABLE_TO_REMOVE_REPLACED)) {
            if (!moved) {
                return FileReplaceFailure("rename the new file over " + path, error);
            }
            break;
        }
        Sleep(10);
    }
    // The temporary name no longer leads to this file, so the destructor must leave it alone.
    temp.live = false;
    FileReplaceResult result;
    result.ok = true;
    result.replaced = true;
    return result;
}

namespace {

// Limits for the waits in Open, counted in sleeps of 10 ms: 2000 sleeps for a lock, 200 for a name
// that leads nowhere.
constexpr DWORD kLockWaitMs = 20000;
constexpr DWORD kVanishedWaitMs = 2000;
// The edit lock: one byte far past the end of any file, so that no reader meets it.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

// Sharing deletion as well lets the file be replaced while an edit still holds its handle.
HANDLE OpenShared(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Volume and file index say which file it is; size and write time say whether it changed. The
// halves are joined as high * 2^32 + low, so 1 and 5 give 4294967301.
bool StampOf(HANDLE h, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        return false;
    }
    stamp.device = info.dwVolumeSerialNumber;
    stamp.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
    return true;
}

// The stamp of the file at `path`; false when there is none (`missing`) or it cannot be
// looked up.
bool StampAt(const std::string& path, FileStamp& stamp, bool& missing) {
    const HANDLE h = OpenShared(path, FILE_READ_ATTRIBUTES);
    // Stays false for other errors, such as denied access, so a caller does not mistake a file it
    // cannot look up for an absent one.
    missing = h == INVALID_HANDLE_VALUE &&
              (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = StampOf(h, stamp);
    CloseHandle(h);
    return ok;
}

// Reads `h` to its end into `bytes`; false with the system's error (ERROR_FILE_TOO_LARGE
// past `maxSize`).
bool ReadToEnd(HANDLE h, std::string& bytes, std::size_t maxSize, DWORD& error) {
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (bytes.size() + got > maxSize) {
            error = ERROR_FILE_TOO_LARGE;
            return false;
        }
        bytes.append(chunk, got);
    }
}

}  // namespace

struct FileEdit::State {
    std::string path;
    HANDLE handle = INVALID_HANDLE_VALUE;  // holds the lock
    bool exists = false;
    // `read` is the stamp Open saw, `made` that of the file Replace put in place.
    FileStamp read, made;
    std::string content;
    ~State() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

FileEdit::FileEdit() : m_state(std::make_unique<State>()) {}
// Defaulted here, where State is complete, as the unique_ptr needs for deleting it.
FileEdit::~FileEdit() = default;

bool FileEdit::Exists() const {
    return m_state->exists;
}

std::string& FileEdit::Content() {
    return m_state->content;
}

// Opens, locks, then checks that the name still leads to the locked file, and starts over if not.
// A missing file is a success with `exists` false, reported only after the wait of about two
// seconds.
FileReplaceResult FileEdit::Open(const std::string& path, std::size_t maxSize) {
    State& s = *m_state;
    const std::string full = AbsolutePath(path);
    s.path = full.empty() ? path : full;
    for (DWORD waited = 0;;) {
        const HANDLE h = OpenShared(s.path, GENERIC_READ);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // While another edit replaces the file, the name may lead nowhere for a
            // moment, or to the old file about to be deleted.
            if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED) &&
                waited < kVanishedWaitMs) {
                Sleep(10);
                waited += 10;
                continue;
            }
            if (error == ERROR_FILE_NOT_FOUND) {
                s.exists = false;
                return FileReplaceSuccess();
            }
            return FileReplaceFailure("open " + path, error);
        }
        // Lets go of the handle from an earlier round, and with it a lock on a file that may have
        // been replaced.
        if (s.handle != INVALID_HANDLE_VALUE) {
            CloseHandle(s.handle);
        }
        s.handle = h;
        if (GetFileType(h) != FILE_TYPE_DISK) {
            return FileReplaceFailure("edit " + path, 0, "not a regular file");
        }
        OVERLAPPED at{};
        at.Offset = kLockOffsetLow;
        at.OffsetHigh = kLockOffsetHigh;
        // Fails at once when the byte is taken, so that this loop and not the system limits the
        // wait.
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            if (GetLastError() == ERROR_LOCK_VIOLATION && waited < kLockWaitMs) {
                Sleep(10);
                waited += 10;
                continue;
            }
            if (GetLastError() == ERROR_LOCK_VIOLATION) {
                return FileReplaceFailure("edit " + path, 0,
                                          "another run of brantel is editing it; try again");
            }
        }
        FileStamp held, named;
        bool missing = false;
        if (!StampOf(h, held)) {
            return FileReplaceFailure("look up " + path, GetLastError());
        }
        // The lock belongs to the file, not to its name. If the previous holder replaced the file,
        // this handle leads to the old one and the file indexes differ.
        if (!StampAt(s.path, named, missing) || named.device != held.device ||
            named.file != held.file) {
            continue;  // replaced meanwhile: lock the new one
        }
        s.exists = true;
        s.read = held;
        break;
    }
    s.content.clear();
    DWORD error = 0;
    if (s.read.size > maxSize) {
        error = ERROR_FILE_TOO_LARGE;
    } else {
        s.content.reserve(static_cast<std::size_t>(s.read.size));
        // The outcome is read from `error`, which the size check above sets too.
        ReadToEnd(s.handle, s.content, maxSize, error);
    }
    if (error != 0) {
        s.content.clear();
        return FileReplaceFailure("read " + path, error,
                                  error == ERROR_FILE_TOO_LARGE
                                      ? "larger than " + std::to_string(maxSize >> 20) + " MiB"
                                      : std::string());
    }
    FileStamp after;
    // A write during the read shows as a different stamp, or as a byte count unlike the size seen
    // at the start.
    if (!StampOf(s.handle, after) || after != s.read || s.content.size() != s.read.size) {
        return FileReplaceFailure("read " + path, 0,
                                  "it was changed by another program while it was read");
    }
    return FileReplaceSuccess();
}

FileReplaceResult FileEdit::Replace(std::string_view content) {
    State& s = *m_state;
    FileStamp now;
    bool missing = false;
    const bool there = StampAt(s.path, now, missing);
    // A file that was there must have the same stamp; one that was not must still be provably
    // missing. A failed lookup refuses the replace in both cases.
    if ((s.exists && (!there || now != s.read)) || (!s.exists && !missing)) {
        return FileReplaceFailure("replace " + s.path, 0,
                                  "it was changed by another program since it was read");
    }
    FileReplaceResult replaced = ReplaceFileContent(s.path, content);
    if (replaced.replaced) {
        // The new file's lock, held until the edit ends.
        const HANDLE h = OpenShared(s.path, GENERIC_READ);
        if (h != INVALID_HANDLE_VALUE) {
            OVERLAPPED at{};
            at.Offset = kLockOffsetLow;
            at.OffsetHigh = kLockOffsetHigh;
            // The new file is locked before the old handle is closed, so a waiting edit that then
            // gets the old lock finds the name leading to a locked file.
            LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
            StampOf(h, s.made);
            CloseHandle(s.handle);
            s.handle = h;
        }
    }
    return replaced;
}

// Opens the path afresh to see what the name leads to now. `ours` tells whether that is the file
// Replace made, `same` whether its bytes match.
FileReplaceResult FileEdit::ReadBack(std::string_view content, bool& same, bool& ours) const {
    const State& s = *m_state;
    same = ours = false;
    const HANDLE h = OpenShared(s.path, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) {
        return FileReplaceFailure("open " + s.path + " again", GetLastError());
    }
    FileStamp stamp;
    ours = StampOf(h, stamp) && stamp == s.made;
    std::string back;
    DWORD error = 0;
    // One byte of room shows a longer file: for 5 bytes of content, a file of 6 is read and
    // compares unequal, while one of 7 stops as too large, which means "not the same" and not a
    // failure.
    const bool read = ReadToEnd(h, back, content.size() + 1, error);
    CloseHandle(h);
    if (!read && error != ERROR_FILE_TOO_LARGE) {
        return FileReplaceFailure("read " + s.path + " again", error);
    }
    same = read && back == content;
    return FileReplaceSuccess();
}

}  // namespace platform
