// Writes a DDR configuration file of COUNT section names that share one value of a fixed
// two-word hash (tests/support/colliding_sections.h), for timing check and set on it:
//   brantel_colliding_sections 80000 colliding.ini
//   time brantel check --config colliding.ini
//   time brantel set DDR_CONFIG_0001 DDR_MODE=2 --config colliding.ini
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "colliding_sections.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT FILE\n", argv[0]);
        return 2;
    }
    const std::string text =
        testing_support::CollidingSections(static_cast<std::size_t>(std::atol(argv[1])));
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out.flush() ? 0 : 1;
}
