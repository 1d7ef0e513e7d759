#include <unistd.h>

#include <cstdio>

#include "platform/process.h"

namespace platform {

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

}  // namespace platform
