#include "analysis/project/pending_temporaries.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Duskmar {

namespace {

// A serial run rewrites one file at a time, but the workers of a parallel
// run each keep the rewrites of their unit ready until its turn to rename
// them, so the slots come in chunks made as they are needed, up to a limit
// that keeps the storage bounded. Chunks are never freed: the handler may
// be reading one on any thread.
const int kChunkSlots = 64;
const int kMaxChunks = 64;
const std::size_t kLongestPath = 4096;

enum SlotState { kFree, kFilling, kNoted };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kLongestPath];
};

struct Chunk {
    Slot slots[kChunkSlots];
};

static_assert(ATOMIC_INT_LOCK_FREE == 2 && ATOMIC_POINTER_LOCK_FREE == 2,
    "the signal handler may only read lock-free atomics");

std::atomic<Chunk*> chunks[kMaxChunks];

Chunk* ChunkAt(int c)
{
    Chunk* chunk = chunks[c].load(std::memory_order_acquire);
    if (chunk != nullptr)
        return chunk;
    Chunk* made = new Chunk;
    if (chunks[c].compare_exchange_strong(chunk, made, std::memory_order_acq_rel))
        return made;
    delete made;
    return chunk;
}

}  // namespace

int PendingTemporaries::Note(const std::string& path)
{
    if (path.size() >= kLongestPath)
        return -1;
    for (int c = 0; c < kMaxChunks; ++c) {
        Chunk* chunk = ChunkAt(c);
        for (int i = 0; i < kChunkSlots; ++i) {
            Slot& slot = chunk->slots[i];
            int expected = kFree;
            if (!slot.state.compare_exchange_strong(expected, kFilling))
                continue;
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            // The handler must not see the slot noted before the whole name.
            slot.state.store(kNoted, std::memory_order_release);
            return c * kChunkSlots + i;
        }
    }
    return -1;
}

void PendingTemporaries::Release(int& slot)
{
    if (slot >= 0 && slot < kMaxChunks * kChunkSlots) {
        Chunk* chunk = chunks[slot / kChunkSlots].load(std::memory_order_acquire);
        if (chunk != nullptr)
            chunk->slots[slot % kChunkSlots].state.store(kFree, std::memory_order_release);
    }
    slot = -1;
}

void PendingTemporaries::RemoveAll()
{
    const int kept = errno;
    for (std::atomic<Chunk*>& entry : chunks) {
        Chunk* chunk = entry.load(std::memory_order_acquire);
        if (chunk == nullptr)
            continue;
        for (Slot& slot : chunk->slots) {
            int expected = kNoted;
            if (slot.state.compare_exchange_strong(expected, kFilling))
                ::unlink(slot.path);
        }
    }
    errno = kept;
}

}  // namespace Duskmar
