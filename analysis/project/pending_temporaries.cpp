#include "analysis/project/pending_temporaries.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace Duskmar {

namespace {

// A run rewrites one file at a time; a backup stages a second name beside
// it, and a few more leave room for rewrites that overlap.
const int kSlots = 8;
const std::size_t kLongestPath = 4096;

struct Slot {
    volatile std::sig_atomic_t noted;
    char path[kLongestPath];
};

Slot slots[kSlots];

}  // namespace

int PendingTemporaries::Note(const std::string& path)
{
    if (path.size() >= kLongestPath)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].noted)
            continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        // The handler must not see the flag before the whole name.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].noted = 1;
        return i;
    }
    return -1;
}

void PendingTemporaries::Release(int& slot)
{
    if (slot >= 0 && slot < kSlots)
        slots[slot].noted = 0;
    slot = -1;
}

void PendingTemporaries::RemoveAll()
{
    const int kept = errno;
    for (Slot& slot : slots) {
        if (!slot.noted)
            continue;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ::unlink(slot.path);
        slot.noted = 0;
    }
    errno = kept;
}

}  // namespace Duskmar
