/* Preloaded into duskmar by run_matrix.sh: the indel clustering seeds its
   random numbers from the process id, so two runs compare only when both
   see the same id. */
#include <sys/types.h>

pid_t getpid(void)
{
    return 4242;
}
