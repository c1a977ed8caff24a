#ifndef DUSKMAR_VORNEL_FILE_SIZE_SIGNAL_HELD_H
#define DUSKMAR_VORNEL_FILE_SIZE_SIGNAL_HELD_H

#include <csignal>

namespace Vornel {

// While it lives, a write of this thread beyond the file-size limit fails
// with EFBIG instead of ending the program: the signal is held back for
// this thread alone and dropped, so that other threads, which may be
// writing files of their own, keep its usual effect.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld();
    ~FileSizeSignalHeld();
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t fileSize;
    sigset_t saved;
    bool restore;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_FILE_SIZE_SIGNAL_HELD_H
