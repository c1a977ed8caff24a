#ifndef DUSKMAR_LIB_RUN_SHUTDOWN_H
#define DUSKMAR_LIB_RUN_SHUTDOWN_H

namespace Duskmar {

// The end of a run that a signal decides while worker threads still run.
// The handler stops the workers at their next step that leaves a trace
// outside the process (a file made, a stream written), waits for the steps
// already under way, and only then removes the temporary files and writes
// its last line: nothing a worker does can come after them.
class RunShutdown {
public:
    // For the handler: no step begins any more; then a short, bounded wait
    // for the steps under way (a step that waits for the interrupted thread
    // itself would never end). Safe in a signal handler.
    static void Begin();

    // Held by whatever starts worker threads, for as long as they may run:
    // a handler that ends the process meanwhile must not run the exit
    // handlers, which would tear down what the workers still use.
    class WorkersAlive {
    public:
        WorkersAlive();
        ~WorkersAlive();
        WorkersAlive(const WorkersAlive&) = delete;
        WorkersAlive& operator=(const WorkersAlive&) = delete;
    };
    static bool AnyWorkers();

    // For a worker: a step that must either be complete before the handler
    // goes on or never begin. A step that would begin after Begin never
    // returns: the process is about to end.
    class Step {
    public:
        Step();
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
    };
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_RUN_SHUTDOWN_H
