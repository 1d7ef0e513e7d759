// The file error raised when positioning in or writing to an open target file fails.
//
// It carries a cause (what went wrong, independent of the platform), the system's own
// error code (0 when the system reported none, as for a short write) and the name of
// the file. TargetFile raises it, and hands it out as a result from
// TargetFile::WriteBlockAndClose and ReadAt, which the core calls: nothing outside
// src/platform catches it but the window dispatch of Brantel.exe, which shows any that
// escapes (DescribeFileError).
#pragma once

#include <cstddef>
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
        fileTooLarge,
    };

    // What became of a write that failed after part of its bytes had reached the file.
    enum class Undo {
        notNeeded,  // nothing of it reached the file, or the failure came after the write
        restored,   // the old bytes (and the old length) were put back
        failed,     // putting them back failed too: m_nWritten new bytes are in the file
    };

    CFileException(Cause cause, long osError, std::string fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

    // The cause for a system error code of this platform (errno on POSIX,
    // GetLastError on Windows).
    static Cause CauseFromOsError(long osError);

    Cause m_cause;
    long m_lOsError;
    std::string m_strFileName;
    Undo m_undo = Undo::notNeeded;
    std::size_t m_nWritten = 0;  // with an undo: the bytes of the block that had been written
    std::size_t m_nBlock = 0;    // and the size of the block
};

// "The disk is full while writing spl.bin." followed, when the system gave one, by a
// line "(system error 28)", and after a write that failed part-way by a line that says
// whether the old bytes are back.
std::string DescribeFileError(const CFileException& e);

// The system's text for an error code of this platform (errno on POSIX, GetLastError on
// Windows), without a trailing line break or full stop.
std::string SystemErrorText(long osError);

// The same on one line, with the system's words for its error code when it gave one:
// "The disk is full while writing spl.bin. (No space left on device)".
std::string DescribeFileErrorLine(const CFileException& e);

}  // namespace platform
