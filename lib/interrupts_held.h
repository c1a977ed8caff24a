#ifndef DUSKMAR_LIB_INTERRUPTS_HELD_H
#define DUSKMAR_LIB_INTERRUPTS_HELD_H

#include <csignal>

namespace Duskmar {

// Holds back, on the calling thread and for the object's lifetime, the
// interrupts that end a run (SIGINT, SIGTERM): for a step that one of them
// must not cut in two, and for worker threads, which leave them to the
// thread that answers them. Threads started meanwhile inherit the mask.
// errno is kept.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous;
    bool held;
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_INTERRUPTS_HELD_H
