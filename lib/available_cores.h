#ifndef DUSKMAR_LIB_AVAILABLE_CORES_H
#define DUSKMAR_LIB_AVAILABLE_CORES_H

namespace Duskmar {

// How many threads a run may keep busy: the processors in the process's
// CPU affinity mask, which a scheduler or `taskset` narrows, rather than
// the processors of the machine. At least 1; exactly 1 means the serial
// path.
class AvailableCores {
public:
    static int Count();
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_AVAILABLE_CORES_H
