/*
 * Resolves dot steps purely as text, without following symbolic links; an error gives an empty
 * string.
 */
#include <filesystem>

#include "platform/fullpath.h"

namespace platform {

std::string AbsolutePath(const std::string& name) {
    std::error_code ec;
    std::string path = std::filesystem::absolute(name, ec).lexically_normal().string();
    return ec ? std::string() : path;
}

}  // namespace platform
