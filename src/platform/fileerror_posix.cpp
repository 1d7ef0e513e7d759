/*
 * Translates errno values into text and into the platform-independent causes. Several values share
 * one cause, so the cause alone does not tell which error occurred; the code itself must be kept
 * for that. directoryFull, removeCurrentDir, sharingViolation and endOfFile are not produced here.
 */
#include <cerrno>
#include <cstring>

#include "platform/fileerror.h"

namespace platform {

std::string SystemErrorText(long osError) {
    // The returned string is a copy, so a later strerror call cannot change it.
    return std::strerror(static_cast<int>(osError));
}

CFileException::Cause CFileException::CauseFromOsError(long osError) {
    switch (osError) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case ESPIPE:
        case EINVAL:
        case EOVERFLOW:
            return badSeek;
        case EIO:
            return hardIO;
        // On Linux EAGAIN has the same value, so a separate case for it would not compile.
        case EWOULDBLOCK:
            return lockViolation;
        case ENOSPC:
        case EDQUOT:
            return diskFull;
        case EFBIG:
            return fileTooLarge;
        default:
            return genericException;
    }
}

}  // namespace platform
