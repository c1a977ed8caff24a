#include "analysis/app/application.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "analysis/app/top_level_handler.h"

namespace Duskmar {

namespace {

const std::size_t kVersionRuleLength = 62;

bool IsHelpWord(const char* word)
{
    return std::strcmp(word, "-help") == 0 || std::strcmp(word, "--help") == 0 ||
        std::strcmp(word, "-h") == 0;
}

bool IsVersionWord(const char* word)
{
    return std::strcmp(word, "-version") == 0 || std::strcmp(word, "--version") == 0;
}

}  // namespace

Application::Application() : errorLines(STDERR_FILENO)
{
    std::signal(SIGSEGV, &Application::OnSignal);
    std::signal(SIGBUS, &Application::OnSignal);
    std::signal(SIGTERM, &Application::OnSignal);
    std::signal(SIGINT, &Application::OnSignal);
    // A reader that goes away (duskmar ... | head) must not end the run
    // between the PHD and the ACE update: the writes to it fail instead, and
    // the run says so at its end.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios_base::sync_with_stdio(false);
    SetProgramDefaults();
}

void Application::SetProgramDefaults()
{
    version = "6.18";
    build = "Apr 29 2009 15:42:54";
    SetAceDir("edit_dir/");
    SetPhdDir("phd_dir/");
    SetPolyDir("poly_dir/");
    outputFile = "duskmar.out";
    SetNavFile("duskmar.nav");
    SetIndelNavFile("indel.nav");
    refId = ".REF";
    scoreLimit = 70.0f;
    qualityLimit = 25;
    qualityWindow = 20;
    tagType = "genotype";
    flankingLength = 10;
}

int Application::Main(int argc, char** argv)
{
    errorLines.Attach(std::cerr);
    AnswerHelpOrVersion(argc, argv);
    PrintVersionLine();
    int status = 0;
    const int failure =
        RunInsideTopLevelHandlers([this, argc, argv, &status] { status = Run(argc, argv); });
    return failure != 0 ? failure : status;
}

// Every word counts, even one that is another option's value, and the
// first help or version word decides.
void Application::AnswerHelpOrVersion(int argc, char** argv) const
{
    for (int i = 1; i < argc; ++i) {
        if (IsHelpWord(argv[i])) {
            std::cerr << Usage() << std::flush;
            // exit destroys static objects but does not unwind the stack.
            std::exit(0);
        }
        if (IsVersionWord(argv[i])) {
            std::cerr << VersionText() << std::flush;
            std::exit(0);
        }
    }
}

void Application::PrintVersionLine() const
{
    std::cerr << "\nDUSKMAR  Version " << version << std::endl
              << std::string(kVersionRuleLength, '-') << std::endl;
}

std::string Application::VersionText() const
{
    return "\nDUSKMAR  Version " + version + "\nBuild " + build + "\n";
}

}  // namespace Duskmar
