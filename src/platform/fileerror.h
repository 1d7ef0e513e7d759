// The file error raised when positioning in or writing to an open target file fails.
//
// It carries a cause (what went wrong, independent of the platform), the system's own
// error code (0 when the system reported none, as for a short write) and the name of
// the file. Front ends catch it at their outermost dispatch and report it with
// DescribeFileError; nothing between the raise and that catch handles it.
#pragma once

#include <string>

namespace platform {

class CFileException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, long osError, std::string fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

    // The cause for a system error code of this platform (errno on POSIX,
    // GetLastError on Windows).
    static Cause CauseFromOsError(long osError);

    Cause m_cause;
    long m_lOsError;
    std::string m_strFileName;
};

// "The disk is full while writing spl.bin." followed, when the system gave one, by a
// line "(system error 28)".
std::string DescribeFileError(const CFileException& e);

// The system's text for an error code of this platform (errno on POSIX, GetLastError on
// Windows), without a trailing line break or full stop.
std::string SystemErrorText(long osError);

// The same on one line, with the system's words for its error code when it gave one:
// "The disk is full while writing spl.bin. (No space left on device)".
std::string DescribeFileErrorLine(const CFileException& e);

}  // namespace platform
