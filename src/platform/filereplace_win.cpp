#include <windows.h>

#include <algorithm>
#include <cstdio>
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

// The edit lock: one byte far past the end of any file, so that no reader meets it.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

bool LockForEdit(HANDLE h) {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Sharing deletion as well lets the file be replaced while an edit still holds its handle.
HANDLE OpenShared(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool StampOf(HANDLE h, FileStamp& stamp);

// How a replace of an edit is made.
struct EditReplace {
    const char* backup = nullptr;  // the old file is renamed to this name, not deleted
    HANDLE locked = INVALID_HANDLE_VALUE;  // receives the new file, its edit lock held
    FileStamp made;                        // receives the stamp of the new file
    bool mustBeMissing = false;    // a file that was missing: nothing may have the name
};

FileReplaceResult ReplaceWith(const std::string& path, std::string_view content,
                              EditReplace* edit) {
    // ReplaceFile is given full paths: with a relative one it may fail ("the directory
    // name is invalid") where the same names work for every other call.
    const std::string full = AbsolutePath(path);
    const std::string& target = full.empty() ? path : full;
    const DWORD attributes = GetFileAttributesA(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD error = GetLastError();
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
    if (edit != nullptr && exists == edit->mustBeMissing) {
        FileReplaceResult r = FileReplaceFailure(
            "replace " + path, 0, "it was changed by another program since it was read");
        r.changedMeanwhile = true;
        return r;
    }
    const std::string folder = FolderOf(target);
    TempName temp;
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
    while (done < content.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, content.data() + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == NO_ERROR ? ERROR_DISK_FULL : GetLastError();
            CloseHandle(h);
            return FileReplaceFailure("write the new content of " + path, error);
        }
        done += written;
    }
    if (!FlushFileBuffers(h)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return FileReplaceFailure("flush the new content of " + path + " to the device", error);
    }
    if (!CloseHandle(h)) {
        return FileReplaceFailure("close the new content of " + path, GetLastError());
    }
    // Which file the new one is: it keeps its identity when it takes the name.
    HANDLE newLock = INVALID_HANDLE_VALUE;
    if (edit != nullptr) {
        const HANDLE made = OpenShared(temp.path, FILE_READ_ATTRIBUTES);
        const bool known = made != INVALID_HANDLE_VALUE && StampOf(made, edit->made);
        const DWORD error = GetLastError();
        if (made != INVALID_HANDLE_VALUE) {
            CloseHandle(made);
        }
        if (!known) {
            return FileReplaceFailure("look up the new file for " + path, error);
        }
    }
    // ReplaceFileA keeps the old file's attributes and security; a new file has none.
    // A program that has the old file open without letting it be deleted (a reader of
    // another kind, a virus scanner) holds the replace up for a moment: it is tried again
    // for about two seconds. Both failures leave both files as they were.
    const char* backup = edit != nullptr ? edit->backup : nullptr;
    const DWORD moveFlags = MOVEFILE_WRITE_THROUGH | (edit != nullptr ? 0 : MOVEFILE_REPLACE_EXISTING);
    BOOL moved = FALSE;
    for (int attempt = 0;; ++attempt) {
        moved = exists ? ReplaceFileA(target.c_str(), temp.path, backup, REPLACEFILE_WRITE_THROUGH,
                                      nullptr, nullptr)
                       : MoveFileExA(temp.path, target.c_str(), moveFlags);
        const DWORD error = moved ? NO_ERROR : GetLastError();
        if (!moved && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && backup != nullptr) {
            // The old file went to the backup name and the new one could not follow.
            MoveFileExA(backup, target.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        if (moved || attempt >= 200 ||
            (error != ERROR_SHARING_VIOLATION && error != ERROR_UNABLE_TO_REMOVE_REPLACED)) {
            if (!moved) {
                if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                    FileReplaceResult r = FileReplaceFailure(
                        "replace " + path, 0, "it was changed by another program since it was read");
                    r.changedMeanwhile = true;
                    return r;
                }
                return FileReplaceFailure("rename the new file over " + path, error);
            }
            break;
        }
        Sleep(10);
    }
    temp.live = false;
    if (edit != nullptr) {
        // The replace opens the new file for itself alone, so its lock is taken once it
        // has the name (an edit that came between waits for this one, or has read the new
        // content whole), waiting as Open waits; the edit's checks tell whether the file
        // at the name is still the one made.
        newLock = OpenShared(target, GENERIC_READ);
        for (DWORD waited = 0; newLock != INVALID_HANDLE_VALUE && !LockForEdit(newLock);
             waited += 10) {
            if (GetLastError() != ERROR_LOCK_VIOLATION || waited >= 20000) {
                CloseHandle(newLock);
                newLock = INVALID_HANDLE_VALUE;
                break;
            }
            Sleep(10);
        }
        // Its time as the replace left it; a file another program put at the name since
        // is not this edit's to hold.
        FileStamp now;
        if (newLock != INVALID_HANDLE_VALUE &&
            (!StampOf(newLock, now) || now.device != edit->made.device ||
             now.file != edit->made.file)) {
            CloseHandle(newLock);
            newLock = INVALID_HANDLE_VALUE;
        } else if (newLock != INVALID_HANDLE_VALUE) {
            edit->made = now;
        }
        edit->locked = newLock;
    }
    FileReplaceResult result;
    result.ok = true;
    result.replaced = true;
    return result;
}

}  // namespace

FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content) {
    return ReplaceWith(path, content, nullptr);
}

void EditAttemptPause(int attempt) {
    const DWORD spread = (GetTickCount() ^ (GetCurrentProcessId() * 2654435761u)) % 4;
    Sleep(static_cast<DWORD>(1 + (attempt < 8 ? attempt : 8)) + spread);
}

namespace {

constexpr DWORD kLockWaitMs = 20000;
constexpr DWORD kVanishedWaitMs = 2000;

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
    FileStamp read, made;
    ~State() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

void FileEdit::StateDeleter::operator()(State* state) const {
    delete state;
}

FileReplaceResult FileEdit::Open(const std::string& path, std::size_t maxSize) {
    m_state.reset(new State());
    ClearFound();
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
                m_bExists = false;
                return FileReplaceSuccess();
            }
            return FileReplaceFailure("open " + path, error);
        }
        if (s.handle != INVALID_HANDLE_VALUE) {
            CloseHandle(s.handle);
        }
        s.handle = h;
        if (GetFileType(h) != FILE_TYPE_DISK) {
            return FileReplaceFailure("edit " + path, 0, "not a regular file");
        }
        m_bLocked = LockForEdit(h);
        if (!m_bLocked) {
            const DWORD error = GetLastError();
            if (error == ERROR_LOCK_VIOLATION && waited < kLockWaitMs) {
                Sleep(10);
                waited += 10;
                continue;
            }
            if (error == ERROR_LOCK_VIOLATION) {
                return FileReplaceFailure("edit " + path, 0,
                                          "another run of brantel is editing it; try again");
            }
            // A file system without any locks still gets every check of the replace.
            if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) {
                return FileReplaceFailure("cannot lock " + path, error);
            }
        }
        FileStamp held, named;
        bool missing = false;
        if (!StampOf(h, held)) {
            return FileReplaceFailure("look up " + path, GetLastError());
        }
        if (!StampAt(s.path, named, missing) || named.device != held.device ||
            named.file != held.file) {
            continue;  // replaced meanwhile: lock the new one
        }
        BY_HANDLE_FILE_INFORMATION info{};
        m_nLinks = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 1;
        m_bExists = true;
        s.read = held;
        break;
    }
    m_strContent.clear();
    DWORD error = 0;
    if (s.read.size > maxSize) {
        error = ERROR_FILE_TOO_LARGE;
    } else {
        m_strContent.reserve(static_cast<std::size_t>(s.read.size));
        ReadToEnd(s.handle, m_strContent, maxSize, error);
    }
    if (error != 0) {
        m_strContent.clear();
        return FileReplaceFailure("read " + path, error,
                                  error == ERROR_FILE_TOO_LARGE
                                      ? "larger than " + std::to_string(maxSize >> 20) + " MiB"
                                      : std::string());
    }
    FileStamp after;
    if (!StampOf(s.handle, after) || after != s.read || m_strContent.size() != s.read.size) {
        return FileReplaceFailure("read " + path, 0,
                                  "it was changed by another program while it was read");
    }
    return FileReplaceSuccess();
}

namespace {

// Whether the file open at `h` holds exactly `bytes`, read from its start a piece at a
// time; false with the error in `error` (0: it differs).
bool HoldsBytes(HANDLE h, std::string_view bytes, DWORD& error) {
    error = 0;
    char chunk[65536];
    std::uint64_t at = 0;
    for (;;) {
        OVERLAPPED from{};
        from.Offset = static_cast<DWORD>(at);
        from.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, &from)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                return at == bytes.size();
            }
            error = GetLastError();
            return false;
        }
        if (got == 0) {
            return at == bytes.size();
        }
        if (got > bytes.size() - at || std::memcmp(bytes.data() + at, chunk, got) != 0) {
            return false;
        }
        at += got;
    }
}

// A name beside `path` for what another program wrote: "PATH.other-DATE-TIME", then
// "-2", "-3" ... while one is taken; the file at `from` is moved to it. Empty when it
// cannot be.
std::string KeepAside(const std::string& from, const std::string& path) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = path + ".other-" + stamp +
                                  (attempt == 0 ? "" : "-" + std::to_string(attempt + 1));
        if (MoveFileExA(from.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return aside;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
            return std::string();
        }
    }
    return std::string();
}

}  // namespace

FileReplaceResult FileEdit::Replace(std::string_view content, std::string_view read) {
    State& s = *m_state;
    const auto changed = [&s]() {
        FileReplaceResult r = FileReplaceFailure(
            "replace " + s.path, 0, "it was changed by another program since it was read");
        r.changedMeanwhile = true;
        return r;
    };
    FileStamp now;
    bool missing = false;
    const bool there = StampAt(s.path, now, missing);
    if ((m_bExists && (!there || now != s.read)) || (!m_bExists && !missing)) {
        return changed();
    }
    DWORD error = 0;
    if (m_bExists && !HoldsBytes(s.handle, read, error)) {
        if (error != 0) {
            return FileReplaceFailure("read " + s.path + " again before the replace", error);
        }
        return changed();
    }
    // The old file goes to a name of its own in the folder instead of away, so that it
    // can be checked after the replace: another program may have written it meanwhile.
    char backup[MAX_PATH] = {};
    EditReplace how;
    how.mustBeMissing = !m_bExists;
    if (m_bExists) {
        const std::string folder = FolderOf(s.path);
        if (GetTempFileNameA(folder.c_str(), "brb", 0, backup) == 0) {
            return FileReplaceFailure("create a new file in " + folder, GetLastError());
        }
        how.backup = backup;
    }
    FileReplaceResult replaced = ReplaceWith(s.path, content, &how);
    if (!replaced.replaced) {
        if (how.backup != nullptr) {
            DeleteFileA(backup);
        }
        return replaced;
    }
    // The new file's lock is held until the edit ends.
    s.made = how.made;
    const HANDLE old = s.handle;
    s.handle = how.locked;
    FileStamp was;
    bool gone = false;
    const bool same = how.backup == nullptr ||
                      (StampAt(backup, was, gone) && was == s.read && HoldsBytes(old, read, error));
    CloseHandle(old);
    if (same) {
        if (how.backup != nullptr) {
            DeleteFileA(backup);
        }
        m_bExists = true;
        s.read = s.made;
        m_nLinks = 1;
        return replaced;
    }
    FileReplaceResult kept = FileReplaceFailure("replace " + s.path, 0,
                                                "another program wrote the file meanwhile");
    kept.replaced = true;
    kept.keptAside = KeepAside(backup, s.path);
    if (kept.keptAside.empty()) {
        kept = FileReplaceFailure(
            "keep beside " + s.path + " what another program wrote to it meanwhile (it is in " +
                backup + ")",
            GetLastError());
        kept.replaced = true;
    }
    return kept;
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
