// Replacing the whole content of a file at once: readers see the old content or the new
// one, never a mix, and a failure at any step leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fileerror.h"

namespace platform {

// What a replace came to. On failure `step` says what could not be done ("create a
// new file in /etc") and `cause` is the system's text for `osError` (errno on POSIX,
// GetLastError on Windows; 0 with a cause of our own, such as "not a regular file").
struct FileReplaceResult {
    bool ok = false;
    long osError = 0;
    std::string step;
    std::string cause;

    // On failure: the new content is in place all the same (only what came after the
    // rename failed, such as the flush of the folder).
    bool replaced = false;

    // On failure of an edit: nothing was touched because the file changed after it was
    // read (another program wrote or replaced it); the edit may be made again on what the
    // file holds now.
    bool changedMeanwhile = false;

    // On failure of an edit: another program wrote the file in the moment of the replace,
    // and what it wrote was kept in the file of this name beside it (empty: nothing was
    // kept aside).
    std::string keptAside;

    explicit operator bool() const { return ok; }

    // "create a new file in /etc: Permission denied"; empty on success.
    std::string Describe() const;
};

// A successful result.
FileReplaceResult FileReplaceSuccess();

// A failed result: `step` with the system's text for `osError`, or `cause` when given.
FileReplaceResult FileReplaceFailure(std::string step, long osError,
                                     std::string cause = std::string());

// Replaces the content of the file at `path` with `content`, creating the file when it
// does not exist. The new content is written to a new file in the same folder, flushed
// to the device, and renamed over the old name; the folder is flushed after. The file
// is never edited in place, so when the folder takes no new file (no permission, a full
// or read-only file system) the replace fails and the old file stays.
//
// A symbolic link at `path` is followed: the file it points to is replaced and the link
// stays. Other hard links to the old file keep the old content. The new file keeps the
// group and permission bits of the file it replaces, and its owner where the caller may
// give a file away; else (a member of the file's group who may write the file) the
// caller owns the new file, and it fails rather than lose the group. A file that is created gets the
// permissions of any new file (0666 less the umask). Fails without touching anything
// when `path` names something that is not a regular file, or a file that nobody may
// write (no write permission bit; on Windows the read-only attribute) or that the caller
// may not write.
//
// POSIX: the new file has no name until it is complete where the system can make such a
// file (O_TMPFILE); elsewhere, and for the moment between giving it a name and the
// rename, it is named ".NAME.brantel-PID-XXXXXX" beside NAME, and a later replace in
// the same folder removes such files whose process no longer runs. Windows: a new file
// beside the old one, then MoveFileExA(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
FileReplaceResult ReplaceFileContent(const std::string& path, std::string_view content);

// Which file a name leads to and the state of its content, as the system tells them: two
// stamps are equal while nothing has replaced or written the file.
struct FileStamp {
    std::uint64_t device = 0, file = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds (POSIX) or 100 ns units (Windows)
    bool operator==(const FileStamp&) const = default;
};

// How many times an edit whose file another program changed after it was read is made
// again on what the file holds then.
constexpr int kEditAttempts = 20;

// Waits before the next of those attempts: a few milliseconds, more after each attempt,
// with a part that differs between processes so that two runs that met once do not meet
// again.
void EditAttemptPause(int attempt);

// One edit of a file: it is read whole under a lock that every edit of this program
// takes (so two runs never edit one file at the same time), and replaced only while it
// is still the file that was read, byte for byte. Programs that take no lock are noticed
// when they replaced or wrote the file before the replace, and in the moment of the
// replace itself: the file the replace takes the name from is checked once more after
// it, and what another program wrote is put back at the name or, where that cannot be,
// kept in a file beside it. The lock is held until the FileEdit goes; the new file is
// locked before it takes the name. Windows: the lock is a byte-range lock far past the
// end of the file, which no reader touches.
//
// A file system that takes no locks at all (POSIX: flock is not supported) still gets
// every check: Locked() is false, and a replace that finds the file changed fails with
// changedMeanwhile so that the caller can make its edit again. A lock that cannot be
// taken for any other cause fails the Open.
class FileEdit {
public:
    FileEdit();
    ~FileEdit();
    FileEdit(const FileEdit&) = delete;
    FileEdit& operator=(const FileEdit&) = delete;

    // Opens the file at `path` (a link followed), waits for the lock while another edit
    // holds it (at most about 20 s), and reads it whole. A missing file is no failure:
    // Exists() is false and Content() empty. Fails, touching nothing, when the file is
    // not a regular file, cannot be opened, locked or read (any read error), changes
    // while it is read, or holds more than `maxSize` bytes. Opening again starts a new
    // edit of the same FileEdit.
    FileReplaceResult Open(const std::string& path, std::size_t maxSize);

    bool Exists() const;
    // The bytes read; the caller may take them (and gives them back to Replace).
    std::string& Content();
    // False when the file system takes no locks (the edit goes on without one).
    bool Locked() const;
    // How many names (hard links) the file read has; 0 when it does not exist.
    std::uint64_t Links() const;

    // Replace and ReadBack are for an edit that Open has begun.
    //
    // ReplaceFileContent of the opened path, made only when the file there is still the
    // one that was read (same file, size and time of change, and the same bytes as
    // `read`, the bytes Open read; or still missing): else it fails with "changed by
    // another program since it was read", changedMeanwhile set, and nothing is touched.
    // After a success the file made is the one a further Replace checks against.
    FileReplaceResult Replace(std::string_view content, std::string_view read);

    // After a successful Replace: reads the file again and tells whether it holds
    // `content`. `ours` says whether the file there is still the one Replace made and
    // unchanged since (false: another program has replaced or written it). Fails with
    // the cause when it cannot be read.
    FileReplaceResult ReadBack(std::string_view content, bool& same, bool& ours) const;

private:
    // What Open found, on every platform.
    bool m_bExists = false;
    bool m_bLocked = false;
    std::uint64_t m_nLinks = 0;
    std::string m_strContent;
    // Forgets what an earlier Open found: no file, no lock, no content.
    void ClearFound();
    // The platform's part: the file held, its stamps. Made by Open, deleted where it is
    // defined.
    struct State;
    struct StateDeleter {
        void operator()(State* state) const;
    };
    std::unique_ptr<State, StateDeleter> m_state;
};

}  // namespace platform
