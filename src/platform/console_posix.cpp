#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace platform {

void Write(Stream stream, std::string_view text) {
    std::FILE* file = stream == Stream::out ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    if (stream == Stream::err) {
        std::fflush(file);
    }
}

bool WriteFailed(Stream stream) {
    return std::ferror(stream == Stream::out ? stdout : stderr) != 0;
}

bool IsConsole(Stream stream) {
    return ::isatty(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace platform
