// userpath.exe: the installer's helper that puts a folder on the user's PATH
// (HKCU\Environment, value Path) and takes it off again, the whole value read and written
// through the registry API, so no length limit of the installer's own strings applies.
// Only the folder's own entry is added or removed; every other character of the value
// stays as it was, and so does the value's type (REG_EXPAND_SZ or REG_SZ).
//
//   userpath add DIR      DIR appended as the last entry ("A" -> "A;DIR", "A;" -> "A;DIR;",
//                         absent or empty -> "DIR", the value then made as REG_EXPAND_SZ)
//   userpath remove DIR   every entry that is DIR taken out, each with the separator
//                         before it (or, as the first entry, the one after it), which
//                         undoes add; a value that is then empty is deleted when
//                         `--delete-if-empty` follows DIR (the installer made it)
//
// An entry is DIR when it equals DIR ignoring case, blanks around it, double quotes
// around it and one trailing backslash, with its %VARIABLES% expanded as Windows expands
// them: "C:\Dir", ` C:\Dir\ ` and %LOCALAPPDATA%\Programs\Brantel all name that folder.
// A DIR holding ';' is refused: PATH cannot hold it as one entry.
// Exit status: 0 the value was changed (add: 3 when the value was made), 1 nothing to do
// (add: DIR is on PATH already; remove: it is not), 2 PATH was left alone; the cause is
// one line on standard output, without a line end, for the installer to show.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kChanged = 0;
constexpr int kNothingToDo = 1;
constexpr int kLeftAlone = 2;
constexpr int kCreated = 3;
// The longest value Windows takes for an environment variable, without its terminator.
constexpr size_t kMaxPath = 32767 - 1;

// The folder an entry of PATH names: variables expanded, blanks and quotes around it and
// one trailing backslash taken off.
std::wstring FolderOf(const std::wstring& entry) {
    std::wstring folder = entry;
    if (entry.find(L'%') != std::wstring::npos) {
        const DWORD size = ExpandEnvironmentStringsW(entry.c_str(), nullptr, 0);
        std::wstring expanded(size, L'\0');
        if (size != 0 && ExpandEnvironmentStringsW(entry.c_str(), expanded.data(), size) == size) {
            expanded.resize(size - 1);
            folder = expanded;
        }
    }
    const auto trim = [&folder](const wchar_t* chars) {
        const size_t first = folder.find_first_not_of(chars);
        folder = first == std::wstring::npos
                     ? std::wstring()
                     : folder.substr(first, folder.find_last_not_of(chars) - first + 1);
    };
    trim(L" \t");
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = folder.substr(1, folder.size() - 2);
        trim(L" \t");
    }
    if (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

bool SameFolder(const std::wstring& entry, const std::wstring& dir) {
    const std::wstring a = FolderOf(entry), b = FolderOf(dir);
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Where the first entry that is `dir` starts in `path` at `from` or later, and its
// length; npos when none.
size_t FindEntry(const std::wstring& path, const std::wstring& dir, size_t& length,
                 size_t from = 0) {
    if (from > path.size()) {
        return std::wstring::npos;
    }
    size_t start = from;
    for (;;) {
        const size_t end = path.find(L';', start);
        const size_t stop = end == std::wstring::npos ? path.size() : end;
        if (SameFolder(path.substr(start, stop - start), dir)) {
            length = stop - start;
            return start;
        }
        if (end == std::wstring::npos) {
            return std::wstring::npos;
        }
        start = end + 1;
    }
}

std::wstring Added(const std::wstring& path, const std::wstring& dir) {
    if (path.empty()) {
        return dir;
    }
    return path.back() == L';' ? path + dir + L";" : path + L";" + dir;
}

std::wstring Removed(const std::wstring& path, size_t start, size_t length) {
    if (start > 0) {
        return path.substr(0, start - 1) + path.substr(start + length);
    }
    return path.substr(start + length < path.size() ? length + 1 : length);
}

int LeftAlone(const char* what, LONG error) {
    char cause[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, cause, sizeof cause, nullptr);
    std::string text(cause);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::printf("PATH left alone: %s%s%s", what, text.empty() ? "" : ": ", text.c_str());
    return kLeftAlone;
}

// The user's PATH as the registry holds it: `exists` false when there is no such value.
// Returns ERROR_SUCCESS, or why the value cannot be taken as a string.
LONG ReadPath(HKEY key, std::wstring& path, DWORD& type, bool& exists) {
    exists = false;
    for (DWORD size = 4096;;) {
        std::vector<BYTE> data(size + sizeof(wchar_t));
        DWORD got = size;
        const LONG status = RegQueryValueExW(key, L"Path", nullptr, &type, data.data(), &got);
        if (status == ERROR_FILE_NOT_FOUND) {
            return ERROR_SUCCESS;
        }
        if (status == ERROR_MORE_DATA) {
            size = got > size ? got : size * 2;
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return ERROR_INVALID_DATATYPE;
        }
        exists = true;
        path.assign(reinterpret_cast<const wchar_t*>(data.data()), got / sizeof(wchar_t));
        while (!path.empty() && path.back() == L'\0') {
            path.pop_back();
        }
        if (path.find(L'\0') != std::wstring::npos) {
            return ERROR_INVALID_DATA;
        }
        return ERROR_SUCCESS;
    }
}

LONG WritePath(HKEY key, const std::wstring& path, DWORD type) {
    return RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                          static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

int Add(HKEY key, const std::wstring& dir) {
    std::wstring path;
    DWORD type = REG_EXPAND_SZ;
    bool exists = false;
    if (const LONG status = ReadPath(key, path, type, exists); status != ERROR_SUCCESS) {
        return LeftAlone("the user's Path value cannot be read as a string", status);
    }
    size_t length = 0;
    if (FindEntry(path, dir, length) != std::wstring::npos) {
        return kNothingToDo;
    }
    const std::wstring added = Added(path, dir);
    if (added.size() > kMaxPath) {
        std::printf("PATH left alone: with the folder it would be longer than %u characters",
                    static_cast<unsigned>(kMaxPath));
        return kLeftAlone;
    }
    if (const LONG status = WritePath(key, added, exists ? type : REG_EXPAND_SZ);
        status != ERROR_SUCCESS) {
        return LeftAlone("the user's Path value cannot be written", status);
    }
    return exists ? kChanged : kCreated;
}

int Remove(HKEY key, const std::wstring& dir, bool deleteIfEmpty) {
    std::wstring path;
    DWORD type = REG_EXPAND_SZ;
    bool exists = false;
    if (const LONG status = ReadPath(key, path, type, exists); status != ERROR_SUCCESS) {
        return LeftAlone("the user's Path value cannot be read as a string", status);
    }
    size_t length = 0;
    size_t start = exists ? FindEntry(path, dir, length) : std::wstring::npos;
    if (start == std::wstring::npos) {
        return kNothingToDo;
    }
    std::wstring removed = path;
    while (start != std::wstring::npos) {
        removed = Removed(removed, start, length);
        // The entry after the one taken out now starts where that one began.
        start = FindEntry(removed, dir, length, start);
    }
    const LONG status = removed.empty() && deleteIfEmpty ? RegDeleteValueW(key, L"Path")
                                                         : WritePath(key, removed, type);
    if (status != ERROR_SUCCESS) {
        return LeftAlone("the user's Path value cannot be written", status);
    }
    return kChanged;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const bool add = command == L"add", remove = command == L"remove";
    const bool deleteIfEmpty = argc == 4 && std::wstring(argv[3]) == L"--delete-if-empty";
    if ((!(add && argc == 3) && !(remove && (argc == 3 || deleteIfEmpty))) || argv[2][0] == L'\0') {
        std::printf("usage: userpath add DIR | userpath remove DIR [--delete-if-empty]");
        return kLeftAlone;
    }
    if (std::wstring(argv[2]).find(L';') != std::wstring::npos) {
        std::printf("PATH left alone: the folder's name holds ';', which would split it into "
                    "two entries of PATH");
        return kLeftAlone;
    }
    HKEY key = nullptr;
    const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return LeftAlone("HKCU\\Environment cannot be opened", status);
    }
    const int result = add ? Add(key, argv[2]) : Remove(key, argv[2], deleteIfEmpty);
    RegCloseKey(key);
    if (result == kChanged || result == kCreated) {
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    }
    return result;
}
