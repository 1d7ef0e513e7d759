#include "platform/fileerror.h"


namespace platform {
namespace {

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
    text += e.m_strFileName.empty() ? std::string("an unnamed file") : e.m_strFileName;
    text += ".";
    return text;
}

}  // namespace

std::string DescribeFileError(const CFileException& e) {
    std::string text = WhatFailed(e);
    if (e.m_lOsError != 0) {
        text += "\n(system error " + std::to_string(e.m_lOsError) + ")";
    }
    return text;
}

std::string DescribeFileErrorLine(const CFileException& e) {
    std::string text = WhatFailed(e);
    if (e.m_lOsError != 0) {
        text += " (" + SystemErrorText(e.m_lOsError) + ")";
    }
    return text;
}

}  // namespace platform
