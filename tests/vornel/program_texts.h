#ifndef DUSKMAR_TESTS_VORNEL_PROGRAM_TEXTS_H
#define DUSKMAR_TESTS_VORNEL_PROGRAM_TEXTS_H

// The fixed texts that vornel's program tests expect around its own
// messages, and where their traces lie.

#include <string>

namespace VornelTest {

inline const std::string kData = std::string(TEST_DATA_DIR) + "/vornel/";
inline const std::string kRule(62, '-');
inline const std::string kBanner = "\nVORNEL   Version 6.18\n" + kRule + "\n";
inline const std::string kTerminating = "\n\nVORNEL is terminating.\n\n";

}  // namespace VornelTest

#endif  // DUSKMAR_TESTS_VORNEL_PROGRAM_TEXTS_H
