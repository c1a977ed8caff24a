#include "lib/available_cores.h"

#include <sched.h>

#include <thread>

namespace Duskmar {

int AvailableCores::Count()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count >= 1)
            return count;
    }
    // Without a mask to read, the machine's own count is the best guess.
    const unsigned int hardware = std::thread::hardware_concurrency();
    return hardware >= 1 ? static_cast<int>(hardware) : 1;
}

}  // namespace Duskmar
