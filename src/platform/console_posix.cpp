/*
 * Writes through stdio and keeps the first failure of each stream in an array indexed by the enum
 * value.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"

namespace platform {

namespace {
long g_error[2] = {0, 0};
}  // namespace

void Write(Stream stream, std::string_view text) {
    std::FILE* file = stream == Stream::out ? stdout : stderr;
    long& error = g_error[static_cast<int>(stream)];
    // Cleared so that an old code is not recorded for this write.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() && error == 0) {
        error = errno != 0 ? errno : -1;
    }
    if (stream == Stream::err) {
        std::fflush(file);
    }
}

long WriteError(Stream stream) {
    const long error = g_error[static_cast<int>(stream)];
    // Buffered bytes can fail in a later flush, outside Write; the stream's error flag still shows
    // that.
    if (error == 0 && std::ferror(stream == Stream::out ? stdout : stderr) != 0) {
        return -1;
    }
    return error;
}

bool IsConsole(Stream stream) {
    return ::isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace platform
