#include "vornel/live_temporary_files.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace Vornel {

namespace {

// Far more than the files a run has at one time: three per thread.
constexpr int kSlots = 1024;

// A slot is taken by one owner, which writes its path and then marks it
// named; it is being made while its file is created under that name. The
// handler claims a named slot before it reads the path, so that no owner
// can reuse the slot or make its file while it does.
enum SlotState : int { kFree, kWriting, kNamed, kBeingMade, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<long> maker{0};  // the thread that makes the file
    char path[PATH_MAX];
};

Slot slots[kSlots];
// Set by the handler before it looks at any slot: an owner that has not
// yet been seen sees this instead.
std::atomic<bool> ending{false};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler uses the slots");
static_assert(std::atomic<long>::is_always_lock_free, "a signal handler uses the slots");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler uses the slots");

long ThisThread()
{
    return static_cast<long>(syscall(SYS_gettid));
}

[[noreturn]] void AwaitTheEnd()
{
    for (;;)
        pause();
}

// A slot whose file is being made is waited for, unless this thread makes
// it; one that is still being named has no file that the owner does not
// remove itself.
void RemoveFileOf(Slot& slot)
{
    for (;;) {
        int state = slot.state.load();
        if (state == kNamed) {
            if (slot.state.compare_exchange_strong(state, kClaimed)) {
                unlink(slot.path);
                return;
            }
            continue;
        }
        if (state != kBeingMade || slot.maker.load() == ThisThread())
            return;
    }
}

// Only async-signal-safe calls: unlink, gettid, sigaction, raise.
extern "C" void RemoveAndEnd(int signalNumber)
{
    ending.store(true);
    for (Slot& slot : slots)
        RemoveFileOf(slot);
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

void LiveTemporaryFiles::Watched(sigset_t& signals)
{
    sigemptyset(&signals);
    for (int signalNumber : kSignals)
        sigaddset(&signals, signalNumber);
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
        // Either the handler sees the slot named, or this sees it begun.
        if (ending.load()) {
            unlink(path);
            AwaitTheEnd();
        }
        return number;
    }
    return -1;
}

void LiveTemporaryFiles::Creating(int number)
{
    if (number < 0 || number >= kSlots)
        return;
    Slot& slot = slots[number];
    slot.maker.store(ThisThread());
    int named = kNamed;
    if (!slot.state.compare_exchange_strong(named, kBeingMade))
        AwaitTheEnd();
    // Either the handler waits for the file, or this sees it begun and
    // leaves the slot to it unmade.
    if (ending.load()) {
        slot.state.store(kNamed);
        AwaitTheEnd();
    }
}

void LiveTemporaryFiles::Created(int number)
{
    if (number < 0 || number >= kSlots)
        return;
    slots[number].state.store(kNamed);
}

void LiveTemporaryFiles::Forget(int number)
{
    if (number < 0 || number >= kSlots)
        return;
    int named = kNamed;
    // A claimed slot belongs to the handler, which ends the program.
    while (!slots[number].state.compare_exchange_weak(named, kFree)) {
        if (named == kClaimed)
            AwaitTheEnd();
        named = kNamed;
    }
}

}  // namespace Vornel
