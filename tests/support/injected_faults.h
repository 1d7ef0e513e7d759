// Faults injected into programs started by a test: the LD_PRELOAD shim
// (tests/support/faultshim.cpp) with the rules it reads from the environment.
#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

// Loads the fault shim (its path: BRANTEL_FAULT_SHIM) into every program started while
// the object lives, with `rules`; `mark` names the file the shim touches once a rule
// that waits is reached.
class InjectedFaults {
public:
    explicit InjectedFaults(const std::string& rules, const std::string& mark = "") {
        ::setenv("LD_PRELOAD", BRANTEL_FAULT_SHIM, 1);
        ::setenv("BRANTEL_FAULT", rules.c_str(), 1);
        if (!mark.empty()) {
            ::setenv("BRANTEL_FAULT_MARK", mark.c_str(), 1);
        }
    }
    ~InjectedFaults() {
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("BRANTEL_FAULT");
        ::unsetenv("BRANTEL_FAULT_MARK");
    }
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;
};

}  // namespace testing_support
