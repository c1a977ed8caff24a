#include "vornel/file_size_signal_held.h"

#include <pthread.h>

#include <ctime>

namespace Vornel {

FileSizeSignalHeld::FileSizeSignalHeld()
{
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    restore = pthread_sigmask(SIG_BLOCK, &fileSize, &saved) == 0;
}

FileSizeSignalHeld::~FileSizeSignalHeld()
{
    if (!restore)
        return;
    // Held back already before: whoever held it takes what is pending. A
    // standard signal is pending at most once for the thread and once for
    // the process.
    const struct timespec now = {0, 0};
    if (!sigismember(&saved, SIGXFSZ))
        while (sigtimedwait(&fileSize, nullptr, &now) == SIGXFSZ) { }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace Vornel
