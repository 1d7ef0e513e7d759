// A tmpfs file system mounted on a folder for a test: full and read-only file systems.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

// A tmpfs file system mounted on a folder for the lifetime of the object. Mounting needs
// privileges a test run may not have: Mounted() says whether it worked, and Why() why not.
class Tmpfs {
public:
    Tmpfs(const std::string& folder, const char* options) : m_strFolder(folder) {
        std::filesystem::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0) {
            m_bMounted = true;
        } else {
            m_strWhy = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        }
    }
    ~Tmpfs() {
        if (m_bMounted)
            ::umount2(m_strFolder.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    bool RemountReadOnly() {
        return ::mount("tmpfs", m_strFolder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_strFolder, m_strWhy;
    bool m_bMounted = false;
};

}  // namespace testing_support
