#ifndef DUSKMAR_LIB_OUTPUT_ROUTE_H
#define DUSKMAR_LIB_OUTPUT_ROUTE_H

#include <functional>
#include <ostream>

namespace Duskmar {

class OrderedOutput;

// Where the messages and tables of the work on this thread go. On the
// serial path that is std::cerr and std::cout themselves; a worker of a
// parallel run routes them into the OrderedOutput of the unit it works on,
// so that the run's streams come out in the order a serial run writes
// them.
class OutputRoute {
public:
    static std::ostream& Err();
    static std::ostream& Out();

    // Runs action once everything written before it on this thread has
    // reached the real streams: at once on the serial path, or when the
    // unit's turn comes. Project files are renamed into place this way, so
    // that a run that fails part-way changes exactly the files a serial run
    // would have changed.
    static void WhenDue(std::function<void()> action);

    // Routes this thread's output into output for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(OrderedOutput& output);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OrderedOutput* previous;
    };
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_OUTPUT_ROUTE_H
