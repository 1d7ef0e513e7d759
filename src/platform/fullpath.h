// Absolute paths for the narrow strings of this process.
#pragma once

#include <string>

namespace platform {

// `name` as an absolute, normalized path ("." and ".." steps resolved); empty when the
// system cannot make one. Windows: GetFullPathNameA, in the ANSI code page as every
// other narrow path; POSIX: the current directory joined and normalized.
std::string AbsolutePath(const std::string& name);

}  // namespace platform
