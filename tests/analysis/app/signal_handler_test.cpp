/*
 * Checks what a signal does to a process running an Application: its exit status and its standard
 * error. The handler ends the process, so each test forks through RunInChild, acts in the child
 * and examines the returned ChildResult in the parent. An Application is constructed before a
 * signal is raised; without its handlers the default action would kill the child and no exit
 * status would exist.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "analysis/app/application.h"

namespace Duskmar {
namespace {

// A child killed by a signal has no exit status; exited is then false and status stays -1.
struct ChildResult {
    bool exited = false;
    int status = -1;
    std::string errors;
};

// Runs body in a child process whose standard error is a pipe, and
// collects what it wrote and how it ended.
template <typename Body>
ChildResult RunInChild(Body body)
{
    // Buffered output would otherwise be copied by fork and could be written twice.
    std::fflush(nullptr);
    std::cout.flush();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        body();
        // Reached only when body returns, so status 100 means that nothing ended the process.
        // _exit skips the exit handlers inherited from the test program.
        _exit(100);
    }
    // While the parent holds a write end, read would never report the end of the pipe.
    close(pipeEnds[1]);
    ChildResult result;
    char buffer[256];
    ssize_t n;
    // Reading comes before waitpid, since a child blocked on a full pipe would never finish.
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        result.errors.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exited = WIFEXITED(status);
    if (result.exited)
        result.status = WEXITSTATUS(status);
    return result;
}

const std::string kRule(68, '-');

std::string CriticalErrorBanner()
{
    std::string banner = "\n" + kRule + "\n";
    std::string line = " A critical error has occurred.";
    // The line is padded with blanks to the 68 columns of the rule.
    banner += line + std::string(68 - line.size(), ' ') + "\n";
    return banner;
}

void ExpectCriticalErrorBanner(const std::string& errors)
{
    const std::string head = CriticalErrorBanner();
    const std::string tail = "\n" + kRule + "\n\n";
    // Strictly greater, so text remains between head and tail and the substr calls stay in range.
    ASSERT_GT(errors.size(), head.size() + tail.size());
    EXPECT_EQ(errors.substr(0, head.size()), head);
    EXPECT_EQ(errors.substr(errors.size() - tail.size()), tail);
    // Exactly one notify line between the two rules.
    std::string notify = errors.substr(head.size(), errors.size() - head.size() - tail.size());
    EXPECT_EQ(notify.find('\n'), std::string::npos) << notify;
    EXPECT_NE(notify.find("README"), std::string::npos) << notify;
}

TEST(SignalHandlerTest, InterruptAndTerminateExitWithTheSignalNumber)
{
    for (int signal : {SIGINT, SIGTERM}) {
        ChildResult result = RunInChild([signal] {
            Application application;
            std::raise(signal);
        });
        ASSERT_TRUE(result.exited) << signal;
        EXPECT_EQ(result.status, signal);
        EXPECT_EQ(result.errors, "\nCaught signal " + std::to_string(signal) + "\n");
    }
    EXPECT_EQ(SIGINT, 2);
}

TEST(SignalHandlerTest, SegmentationFaultAndBusErrorPrintTheBanner)
{
    for (int signal : {SIGSEGV, SIGBUS}) {
        ChildResult result = RunInChild([signal] {
            Application application;
            std::raise(signal);
        });
        ASSERT_TRUE(result.exited) << signal;
        EXPECT_EQ(result.status, signal);
        ExpectCriticalErrorBanner(result.errors);
    }
    EXPECT_EQ(SIGSEGV, 11);
}

TEST(SignalHandlerTest, OutputWrittenBeforeTheSignalComesFirst)
{
    ChildResult result = RunInChild([] {
        Application application;
        // No newline is written here; the one before "Caught signal" comes from the handler.
        std::cerr << "working";
        std::raise(SIGINT);
    });
    EXPECT_EQ(result.status, SIGINT);
    EXPECT_EQ(result.errors, "working\nCaught signal 2\n");
}

TEST(SignalHandlerTest, OtherSignalsAreIgnored)
{
    ChildResult result = RunInChild([] {
        Application::OnSignal(SIGUSR1);
        Application::OnSignal(SIGHUP);
        // Status 0 proves that both calls returned.
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace Duskmar
