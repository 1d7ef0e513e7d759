// Replacing the whole content of a file at once: readers see the old content or the new
// one, never a mix, and a failure at any step leaves the old file as it was.
#pragma once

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

    explicit operator bool() const { return ok; }

    // "create a new file in /etc: Permission denied"; empty on success.
    std::string Describe() const;
};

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
// stays. Other hard links to the old file keep the old content. The new file keeps the owner, group and permission bits of the file it
// replaces (it fails rather than change the owner); a file that is created gets the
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

}  // namespace platform
