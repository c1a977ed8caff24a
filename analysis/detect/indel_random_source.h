#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_RANDOM_SOURCE_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_RANDOM_SOURCE_H

namespace Duskmar {

// The random numbers of the indel clustering: by default the C library's
// generator, seeded with the process id at every clustering, so loci may
// differ between runs. Each thread has a generator of its own, which draws
// what rand() draws after srand() with the same seed. Tests put their own
// functions here to fix them.
struct IndelRandomSource {
    using Seeder = void (*)();
    using Drawer = int (*)();  // 0..RAND_MAX, as rand()

    static Seeder seed;
    static Drawer draw;

    static void SeedFromProcessId();  // as srand(getpid())
    static int DrawFromLibrary();  // as rand()
    static void Restore();  // back to the two above
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_RANDOM_SOURCE_H
