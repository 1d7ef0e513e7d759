// Compiled, not run: the table header with one more register than the block holds must
// not compile (see tests/unit/CMakeLists.txt).
#include "ddr/ddrinfo.h"

int main() {
    return DDR_BLOCK_SIZE;
}
