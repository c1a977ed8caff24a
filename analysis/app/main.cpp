#include "analysis/app/application.h"

namespace {

// Constructed before main: the settings with every default, the signal
// handlers and the stream set-up are in place before anything runs.
Duskmar::Application application;

}  // namespace

int main(int argc, char** argv)
{
    return application.Main(argc, argv);
}
