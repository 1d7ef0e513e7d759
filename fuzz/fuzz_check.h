// A check inside a fuzz target: a failed invariant stops the run as a crash, so the
// fuzzer keeps the input that broke it.
#pragma once

#define FUZZ_CHECK(cond)      \
    do {                      \
        if (!(cond)) {        \
            __builtin_trap(); \
        }                     \
    } while (0)
