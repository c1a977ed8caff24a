#ifndef DUSKMAR_VORNEL_LIVE_TEMPORARY_FILES_H
#define DUSKMAR_VORNEL_LIVE_TEMPORARY_FILES_H

#include <csignal>

namespace Vornel {

// The temporary files that exist at this moment, known by name to a
// signal handler. While an object of the class lives, a signal that would
// end the program (interrupt, termination, a broken pipe, a file grown
// beyond the size limit, ...) first removes them and then ends the program
// as it would have without the handler; a signal that was ignored or
// handled before stays as it was. Threads that make such files must hold
// the watched signals back, so that the handler never runs on a thread
// that is making one.
class LiveTemporaryFiles {
public:
    LiveTemporaryFiles();
    ~LiveTemporaryFiles();
    LiveTemporaryFiles(const LiveTemporaryFiles&) = delete;
    LiveTemporaryFiles& operator=(const LiveTemporaryFiles&) = delete;

    // The signals that are watched.
    static void Watched(sigset_t& signals);

    // Makes path known, whether or not the file exists yet; the number to
    // forget it by, or -1 when too many are known (the file is then only
    // removed by its owner). Once the handler has begun, removes the file
    // itself and waits for the end of the program.
    static int Add(const char* path);
    // Around making the file of Add's number: the handler waits for it to
    // be made before it removes it. Once the handler has begun, Creating
    // waits for the end of the program instead.
    static void Creating(int number);
    static void Created(int number);
    // Forgets the path of Add's number; nothing for -1.
    static void Forget(int number);

private:
    static constexpr int kSignalCount = 7;
    static const int kSignals[kSignalCount];

    bool installed[kSignalCount];
    struct sigaction saved[kSignalCount];
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_LIVE_TEMPORARY_FILES_H
