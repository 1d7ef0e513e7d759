/*
 * Turns a file exception into text for the user, either over several lines or on a single one.
 * Both forms open with the same sentence on cause and file and close with the same note on a
 * partly done write. They differ in their separators and in how they show the system's code: as a
 * bare number, or in the system's words.
 */
#include "platform/fileerror.h"


namespace platform {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added cause. genericException, and a value outside the enum, end at the text after the
// switch.
const char* CauseText(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::none:
            return "No error occurred";
        case CFileException::fileNotFound:
            return "The file could not be found";
        case CFileException::badPath:
            return "All or part of the path is invalid";
        case CFileException::tooManyOpenFiles:
            return "Too many files are open";
        case CFileException::accessDenied:
            return "Access was denied";
        case CFileException::invalidFile:
            return "The file handle is not valid";
        case CFileException::removeCurrentDir:
            return "The current directory cannot be removed";
        case CFileException::directoryFull:
            return "The directory is full";
        case CFileException::badSeek:
            return "The file position could not be set";
        case CFileException::hardIO:
            return "A hardware input/output error occurred";
        case CFileException::sharingViolation:
            return "A sharing violation occurred";
        case CFileException::lockViolation:
            return "A lock violation occurred";
        case CFileException::diskFull:
            return "The disk is full";
        case CFileException::endOfFile:
            return "The end of the file was reached";
        case CFileException::fileTooLarge:
            return "The file would become too large";
        case CFileException::genericException:
            break;
    }
    return "An unspecified error occurred";
}

}  // namespace

namespace {

std::string WhatFailed(const CFileException& e) {
    std::string text = CauseText(e.m_cause);
    text += " while writing ";
    // With an empty name and no substitute the sentence would read "while writing .".
    text += e.m_strFileName.empty() ? std::string("an unnamed file") : e.m_strFileName;
    text += ".";
    return text;
}

// What became of the bytes of a write that failed part-way; empty when none had landed.
std::string WhatWasUndone(const CFileException& e) {
    // With m_nWritten 512 and m_nBlock 4096 this gives "512 of the 4096 bytes", the opening of
    // both notes below.
    const std::string written =
        std::to_string(e.m_nWritten) + " of the " + std::to_string(e.m_nBlock) + " bytes";
    switch (e.m_undo) {
        case CFileException::Undo::notNeeded:
            break;
        case CFileException::Undo::restored:
            return written + " had been written; the old bytes are back, the file is as it was.";
        case CFileException::Undo::failed:
            return written + " had been written and the old bytes could not be put back: the "
                             "block in the file is part new, part old.";
    }
    // Reached for Undo::notNeeded; callers take the empty string as a sign to add neither note nor
    // separator.
    return {};
}

}  // namespace

std::string DescribeFileError(const CFileException& e) {
    std::string text = WhatFailed(e);
    if (e.m_lOsError != 0) {
        text += "\n(system error " + std::to_string(e.m_lOsError) + ")";
    }
    // The line break is added together with the note, so the text never ends in an empty line.
    if (const std::string undone = WhatWasUndone(e); !undone.empty()) {
        text += "\n" + undone;
    }
    return text;
}

std::string DescribeFileErrorLine(const CFileException& e) {
    std::string text = WhatFailed(e);
    if (e.m_lOsError != 0) {
        // The words land in the middle of a line, which is why SystemErrorText must not leave a
        // line break at their end.
        text += " (" + SystemErrorText(e.m_lOsError) + ")";
    }
    if (const std::string undone = WhatWasUndone(e); !undone.empty()) {
        text += " " + undone;
    }
    return text;
}

}  // namespace platform
