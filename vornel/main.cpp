/*
 * Runs one conversion and turns its outcome into the exit status: 0 when RunGenerator returns, 1
 * when it throws. The signal handlers go in first, so they also cover the reading of the options.
 * Version and help requests are answered before the rc file is read, so a faulty rc file cannot
 * block them. Otherwise the settings are completed before the generator gets them, and its
 * directories are resolved before the traces are processed.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "vornel/generator.h"
#include "vornel/generator_options.h"

namespace Vornel {

namespace {

const char kReportLine[] = " Please report this problem to the VorNel maintainers.";

std::string Rule(int width)
{
    return std::string(static_cast<std::size_t>(width), '-');
}

bool HasWord(const std::vector<std::string>& words, std::initializer_list<const char*> wanted)
{
    // Words are matched at any position, even as another flag's argument: "-list -h" prints the
    // help.
    for (const std::string& w : words)
        for (const char* x : wanted)
            if (w == x)
                return true;
    return false;
}

}  // namespace

void PrintUsage()
{
    std::cerr << " flag               function\n"
                 " ---------------    ----------------------------\n"
                 " -dir       (-d)    set the data directory\n"
                 " -help      (-h)    print this information\n"
                 " -list      (-l)    set the chromat list file\n"
                 " -overwrite (-o)    overwrite existing files\n"
                 " -nostrip   (-s)    leave extensions intact\n"
                 " -version           print VorNel version\n"
              << Rule(62) << "\n"
              << std::endl;
}

// The banner is composed before any signal can come, so that the handler
// makes only async-signal-safe calls.
std::string& CriticalBanner()
{
    static std::string banner;
    return banner;
}

extern "C" void OnCriticalSignal(int signalNumber)
{
    const std::string& banner = CriticalBanner();
    ssize_t ignored = write(2, banner.data(), banner.size());
    (void)ignored;
    // _exit runs no destructors or atexit functions, which need not be async-signal-safe; the
    // signal number becomes the exit status.
    _exit(signalNumber);
}

void InstallSignalHandlers()
{
    std::string headline = " A critical error has occurred.";
    // Pads the headline to the width of the rules.
    headline.resize(68, ' ');
    // This first call constructs the static string, so it has to come before the handlers are
    // installed.
    CriticalBanner() =
        "\n" + Rule(68) + "\n" + headline + "\n" + kReportLine + "\n" + Rule(68) + "\n\n";
    std::signal(SIGSEGV, OnCriticalSignal);
    std::signal(SIGBUS, OnCriticalSignal);
}

void RunGenerator(int argc, char** argv)
{
    GeneratorOptions options;
    std::cerr << "\nVORNEL   Version " << options.version << std::endl;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (HasWord(words, {"-version", "--version"})) {
        std::cerr << "Build " << options.build << "\n" << std::endl;
        return;
    }
    std::cerr << Rule(62) << std::endl;
    if (HasWord(words, {"-h", "-help", "--help"})) {
        PrintUsage();
        return;
    }
    options.ReadRcFile();
    options.ParseFlags(words, "COMMAND LINE");
    // The generator works through this pointer; options is declared first and so outlives it.
    Generator generator(&options);
    generator.SetupDirectories();
    generator.ProcessTraces();
}

}  // namespace Vornel

int main(int argc, char** argv)
{
    Vornel::InstallSignalHandlers();
    try {
        Vornel::RunGenerator(argc, argv);
        return 0;
    } catch (int) {
        // Reported where it was thrown.
    } catch (const std::exception& e) {
        std::cerr << "ERROR: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "\n Unexpected exception thrown.\n" << Vornel::kReportLine << std::endl;
    }
    std::cerr << "\n\nVORNEL is terminating.\n" << std::endl;
    return 1;
}
