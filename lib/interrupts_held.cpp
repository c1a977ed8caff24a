#include "lib/interrupts_held.h"

#include <pthread.h>

#include <cerrno>

namespace Duskmar {

InterruptsHeld::InterruptsHeld()
{
    const int kept = errno;
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    held = pthread_sigmask(SIG_BLOCK, &interrupts, &previous) == 0;
    errno = kept;
}

InterruptsHeld::~InterruptsHeld()
{
    const int kept = errno;
    if (held)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = kept;
}

}  // namespace Duskmar
