// The system's busy (wait) cursor.
#pragma once

namespace platform {

// Shows the busy cursor for its lifetime and restores the previous cursor when it
// ends, also when an exception leaves the scope. Nothing on POSIX.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    [[maybe_unused]] void* m_hPrevious = nullptr;  // Windows only
};

}  // namespace platform
