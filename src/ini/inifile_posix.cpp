#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ini/inifile.h"
#include "ini/inifile_write.h"
#include "platform/inputfile.h"

namespace platform {
namespace {

// Reads `fd` to its end into `bytes`, at most IniFile::kMaxFileSize bytes; false with the
// cause in `why` on a read error or when there is more.
bool ReadBounded(int fd, std::string& bytes, std::string& why) {
    bytes.clear();
    if (!ReadToEnd(fd, bytes, IniFile::kMaxFileSize)) {
        why = errno == EFBIG ? "larger than 64 MiB" : std::strerror(errno);
        return false;
    }
    return true;
}

// Opens `path` without waiting and reads it whole: only a regular file of at most
// IniFile::kMaxFileSize bytes. False with the cause in `why`.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why) {
    struct stat st {};
    const int fd = OpenReadable(path, st, why);
    if (fd < 0) {
        return false;
    }
    bool ok = false;
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > IniFile::kMaxFileSize) {
        why = "larger than 64 MiB";
    } else {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        ok = ReadBounded(fd, bytes, why);
    }
    ::close(fd);
    return ok;
}

}  // namespace

IniFile IniFile::FromFile(const std::string& path) {
    std::string why;
    return FromFile(path, why);
}

IniFile IniFile::FromFile(const std::string& path, std::string& why) {
    why.clear();
    std::string bytes;
    if (!ReadRegularFile(path, bytes, why)) {
        return IniFile();
    }
    return FromOwnedBytes(std::move(bytes));
}

IniFile IniFile::FromStandardInput(std::string& why) {
    why.clear();
    std::string bytes;
    if (!ReadBounded(STDIN_FILENO, bytes, why)) {
        return IniFile();
    }
    return FromOwnedBytes(std::move(bytes));
}

FileReplaceResult WriteIniFile(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view value) {
    // Made again on what the file holds then when another program changed it after it
    // was read (or made it, when it was missing): the edit is of one key, which lands
    // on whatever the other program wrote.
    FileReplaceResult result;
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        // Read under the edit lock, with the readers' limit: a file they cannot read is
        // not written either.
        FileEdit edit;
        if (FileReplaceResult opened = edit.Open(path, IniFile::kMaxFileSize); !opened) {
            return opened;
        }
        const bool exists = edit.Exists();
        const std::optional<std::string> content = ApplyProfileWrite(
            exists ? std::optional<std::string_view>(edit.Content()) : std::nullopt, section,
            key, value);
        if (!content) {
            // Nothing to change; a file that could not be written still fails.
            struct stat st {};
            FileReplaceResult unchanged;
            unchanged.ok = !exists || (::stat(path.c_str(), &st) == 0 &&
                                       (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                                       ::access(path.c_str(), W_OK) == 0);
            if (!unchanged.ok) {
                return FileReplaceFailure("write " + path, EACCES);
            }
            return unchanged;
        }
        if (content->size() > IniFile::kMaxFileSize) {
            return FileReplaceFailure(
                "write " + path, 0, "it would be larger than 64 MiB, more than it can be read with");
        }
        result = edit.Replace(*content, edit.Content());
        if (!result.changedMeanwhile) {
            return result;
        }
        EditAttemptPause(attempt);
    }
    return result;
}

}  // namespace platform
