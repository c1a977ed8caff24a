#ifndef DUSKMAR_TESTS_SUPPORT_BIOPYTHON_READER_H
#define DUSKMAR_TESTS_SUPPORT_BIOPYTHON_READER_H

// Project files read back by an independent parser: Biopython's
// Bio.Sequencing.Ace and Bio.Sequencing.Phd (Debian's python3-biopython),
// run by a script of the test's own. Where the parsers are missing, the
// read-back is left out with a note rather than failing the test.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace Duskmar {
namespace Testing {

class BiopythonReader {
public:
    // False, with a note on standard output, where python3 cannot import
    // the parsers.
    static bool Available()
    {
        static const bool available =
            RunProgram(kPython, {"-c", "import Bio.Sequencing.Ace, Bio.Sequencing.Phd"}).status ==
            0;
        if (!available)
            std::cout << "note: python3-biopython is not installed (" << kPython
                      << " cannot import Bio.Sequencing): the project files were not read by the "
                         "independent parser\n";
        return available;
    }

    // What script (Python source, its arguments in sys.argv[1:]) wrote to
    // standard output and then to standard error; a script that fails
    // fails the test.
    static std::string Run(const std::string& script, const std::vector<std::string>& args)
    {
        std::vector<std::string> words{"-c", script};
        words.insert(words.end(), args.begin(), args.end());
        const RunResult result = RunProgram(kPython, words);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        return result.out + result.err;
    }

private:
    static constexpr const char* kPython = "/usr/bin/python3";
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_BIOPYTHON_READER_H
