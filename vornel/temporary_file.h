#ifndef DUSKMAR_VORNEL_TEMPORARY_FILE_H
#define DUSKMAR_VORNEL_TEMPORARY_FILE_H

#include <string>

namespace Vornel {

// A file made with a name of its own (prefix plus a unique suffix) and
// removed again when the object goes, on every path out of its scope, and
// by a signal that ends the program while LiveTemporaryFiles watches.
class TemporaryFile {
public:
    TemporaryFile();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates a new empty file named prefix followed by six unique
    // characters; false when none could be made.
    bool Create(const std::string& prefix);
    // Removes the file now (nothing when none was made).
    void Remove();

    bool IsOpen() const { return fd >= 0; }
    // Descriptor open for writing; -1 before Create.
    int Descriptor() const { return fd; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    int fd;
    int known;  // its number among the live temporary files
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_TEMPORARY_FILE_H
