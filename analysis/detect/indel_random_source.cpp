#include "analysis/detect/indel_random_source.h"

#include <unistd.h>

#include <cstdlib>

namespace Duskmar {

namespace {

// The C library's rand() is random() over one state of 128 bytes for the
// whole process. Each thread keeps a state of that same kind, so that
// contigs clustered side by side draw exactly the numbers that a serial
// run, seeding rand() for each clustering, would have drawn.
const int kStateBytes = 128;

struct ThreadGenerator {
    char state[kStateBytes] = {};
    random_data data = {};
};

thread_local ThreadGenerator generator;

}  // namespace

IndelRandomSource::Seeder IndelRandomSource::seed = &IndelRandomSource::SeedFromProcessId;
IndelRandomSource::Drawer IndelRandomSource::draw = &IndelRandomSource::DrawFromLibrary;

void IndelRandomSource::SeedFromProcessId()
{
    initstate_r(
        static_cast<unsigned>(getpid()), generator.state, sizeof(generator.state), &generator.data);
}

int IndelRandomSource::DrawFromLibrary()
{
    if (generator.data.state == nullptr)
        SeedFromProcessId();
    int32_t number = 0;
    random_r(&generator.data, &number);
    return number;
}

void IndelRandomSource::Restore()
{
    seed = &SeedFromProcessId;
    draw = &DrawFromLibrary;
}

}  // namespace Duskmar
