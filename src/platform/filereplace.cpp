/*
 * Builds the results that the replace functions return and turns them into text.
 */
#include "platform/filereplace.h"

namespace platform {

std::string FileReplaceResult::Describe() const {
    return ok ? std::string() : step + ": " + cause;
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
