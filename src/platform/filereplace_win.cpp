#include <windows.h>

#include <algorithm>

#include "platform/filereplace.h"
#include "platform/fullpath.h"

namespace platform {
namespace {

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
    // ReplaceFileA keeps the old file's attributes and security; a new file has none.
    const BOOL moved = exists ? ReplaceFileA(target.c_str(), temp.path, nullptr,
                                             REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                              : MoveFileExA(temp.path, target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        return FileReplaceFailure("rename the new file over " + path, GetLastError());
    }
    temp.live = false;
    FileReplaceResult result;
    result.ok = true;
    return result;
}

}  // namespace platform
