/*
 * Both pointers start at the C library versions; a replacement stays in effect process-wide until
 * Restore resets the pair, so a test that swaps either must call it afterwards.
 */
#include "analysis/detect/indel_random_source.h"

#include <unistd.h>

#include <cstdlib>

namespace Duskmar {

IndelRandomSource::Seeder IndelRandomSource::seed = &IndelRandomSource::SeedFromProcessId;
IndelRandomSource::Drawer IndelRandomSource::draw = &IndelRandomSource::DrawFromLibrary;

void IndelRandomSource::SeedFromProcessId()
{
    std::srand(static_cast<unsigned>(getpid()));
}

int IndelRandomSource::DrawFromLibrary()
{
    return std::rand();
}

void IndelRandomSource::Restore()
{
    seed = &SeedFromProcessId;
    draw = &DrawFromLibrary;
}

}  // namespace Duskmar
