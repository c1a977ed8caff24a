#include "vornel/live_temporary_files.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace Vornel {

namespace {

// Far more than the files a run has at one time: one per thread.
constexpr int kSlots = 256;

// A slot is taken by one owner, which writes its path and then marks it
// named; the handler claims a named slot before it reads the path, so that
// no owner can reuse the slot while it does.
enum SlotState : int { kFree, kWriting, kNamed, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot slots[kSlots];

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void RemoveAndEnd(int signalNumber)
{
    for (Slot& slot : slots) {
        int named = kNamed;
        if (slot.state.compare_exchange_strong(named, kClaimed))
            unlink(slot.path);
    }
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signalNumber, &standard, nullptr);
    // Blocked until the handler returns, then taken with its own effect.
    raise(signalNumber);
}

}  // namespace

const int LiveTemporaryFiles::kSignals[kSignalCount] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may use the slots");

LiveTemporaryFiles::LiveTemporaryFiles()
{
    for (int i = 0; i < kSignalCount; ++i) {
        installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &saved[i]) != 0)
            continue;
        // An ignored signal, or one that someone handles, is left alone.
        if ((saved[i].sa_flags & SA_SIGINFO) || saved[i].sa_handler != SIG_DFL)
            continue;
        struct sigaction removal;
        std::memset(&removal, 0, sizeof removal);
        removal.sa_handler = RemoveAndEnd;
        sigfillset(&removal.sa_mask);
        installed[i] = sigaction(kSignals[i], &removal, nullptr) == 0;
    }
}

LiveTemporaryFiles::~LiveTemporaryFiles()
{
    for (int i = 0; i < kSignalCount; ++i)
        if (installed[i])
            sigaction(kSignals[i], &saved[i], nullptr);
}

int LiveTemporaryFiles::Add(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return -1;
    for (int number = 0; number < kSlots; ++number) {
        int free = kFree;
        Slot& slot = slots[number];
        if (!slot.state.compare_exchange_strong(free, kWriting))
            continue;
        std::memcpy(slot.path, path, length + 1);
        slot.state.store(kNamed);
        return number;
    }
    return -1;
}

void LiveTemporaryFiles::Forget(int number)
{
    if (number < 0 || number >= kSlots)
        return;
    int named = kNamed;
    // A claimed slot belongs to the handler, which ends the program.
    while (!slots[number].state.compare_exchange_weak(named, kFree)) {
        if (named == kClaimed)
            pause();
        named = kNamed;
    }
}

}  // namespace Vornel
