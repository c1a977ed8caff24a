#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "analysis/app/application.h"
#include "analysis/project/pending_temporaries.h"
#include "lib/line_buffer.h"
#include "lib/run_shutdown.h"

namespace Duskmar {

namespace {

// The handler may interrupt anything, output on std::cerr included, so it
// composes its text in fixed storage and writes it with write(2), after
// the line that std::cerr has not finished yet.
class SignalText {
public:
    void Append(const char* text) { Append(text, std::strlen(text)); }

    void Append(const char* text, std::size_t length)
    {
        for (std::size_t i = 0; i < length && used_ < sizeof(buffer_); ++i)
            buffer_[used_++] = text[i];
    }

    void AppendRepeated(char c, std::size_t count)
    {
        while (count-- > 0 && used_ < sizeof(buffer_))
            buffer_[used_++] = c;
    }

    void AppendNumber(int number)
    {
        char digits[16];
        std::size_t count = 0;
        // Unsigned subtraction gives the magnitude even of INT_MIN, which has no positive int. The
        // digits come out lowest first, so 15 is stored as 5, 1 and appended from the back.
        unsigned int value = number < 0 ? 0u - static_cast<unsigned int>(number) : number;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (number < 0)
            Append("-");
        while (count > 0)
            Append(&digits[--count], 1);
    }

    std::size_t Length() const { return used_; }

    void WriteToStandardError() const
    {
        std::size_t written = 0;
        while (written < used_) {
            // write may take only part of the text, so the loop goes on from the first byte left;
            // an error or a zero count ends it quietly.
            ssize_t n = ::write(STDERR_FILENO, buffer_ + written, used_ - written);
            if (n <= 0)
                return;
            written += static_cast<std::size_t>(n);
        }
    }

private:
    char buffer_[512] = {};
    std::size_t used_ = 0;
};

const std::size_t kBannerWidth = 68;

void ComposeCriticalErrorBanner(SignalText& text)
{
    text.Append("\n");
    text.AppendRepeated('-', kBannerWidth);
    text.Append("\n");
    std::size_t lineStart = text.Length();
    text.Append(" A critical error has occurred.");
    // The text before it is 31 characters long, so 37 blanks fill the line to 68.
    text.AppendRepeated(' ', kBannerWidth - (text.Length() - lineStart));
    text.Append("\n");
    text.Append(
        " Please report it as the section \"Reporting problems\" of the duskmar README describes.");
    text.Append("\n");
    text.AppendRepeated('-', kBannerWidth);
    text.Append("\n");
    text.Append("\n");
}

}  // namespace

void Application::OnSignal(int signal)
{
    SignalText text;
    if (signal == SIGSEGV || signal == SIGBUS) {
        ComposeCriticalErrorBanner(text);
    } else if (signal == SIGINT || signal == SIGTERM) {
        // An interrupted rewrite leaves its target as it was; its temporary
        // file would stay beside it for good. Workers must first stop
        // making new ones.
        if (RunShutdown::AnyWorkers())
            RunShutdown::Begin();
        PendingTemporaries::RemoveAll();
        text.Append("\nCaught signal ");
        text.AppendNumber(signal);
        text.Append("\n");
    } else {
        return;
    }
    LineBuffer::WritePendingForSignal();
    text.WriteToStandardError();
    if (RunShutdown::AnyWorkers())
        ::_exit(signal);
    std::exit(signal);
}

}  // namespace Duskmar
