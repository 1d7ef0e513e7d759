#include "platform/filereplace.h"

namespace platform {

std::string FileReplaceResult::Describe() const {
    return ok ? std::string() : step + ": " + cause;
}

FileEdit::FileEdit() = default;
FileEdit::~FileEdit() = default;

void FileEdit::ClearFound() {
    m_bExists = false;
    m_bLocked = false;
    m_nLinks = 0;
    m_strContent.clear();
}

bool FileEdit::Exists() const {
    return m_bExists;
}

std::string& FileEdit::Content() {
    return m_strContent;
}

bool FileEdit::Locked() const {
    return !m_bExists || m_bLocked;
}

std::uint64_t FileEdit::Links() const {
    return m_bExists ? m_nLinks : 0;
}

FileReplaceResult FileReplaceSuccess() {
    FileReplaceResult r;
    r.ok = true;
    return r;
}

FileReplaceResult FileReplaceFailure(std::string step, long osError, std::string cause) {
    FileReplaceResult r;
    r.step = std::move(step);
    r.osError = osError;
    // An empty `cause` selects the system's text, so a failure with osError 0 needs words of its
    // own.
    r.cause = cause.empty() ? SystemErrorText(osError) : std::move(cause);
    return r;
}

}  // namespace platform
