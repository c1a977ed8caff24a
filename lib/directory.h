#ifndef DUSKMAR_LIB_DIRECTORY_H
#define DUSKMAR_LIB_DIRECTORY_H

#include <string>
#include <vector>

#include "lib/text_string.h"

namespace Duskmar {

// The sorted subdirectory and file names of one directory, and the test that
// a project directory may be used.
class Directory {
public:
    // What Check found wrong with a path. Not a std::exception: callers
    // catch it by this base and report Message() and Path().
    class Exception {
    public:
        explicit Exception(const std::string& path);
        virtual ~Exception();
        virtual const char* Message() const = 0;
        virtual const char* Path() const;

        std::string path;
    };

    class NotFound : public Exception {
    public:
        explicit NotFound(const std::string& path);
        ~NotFound() override;
        const char* Message() const override;
    };

    class PermissionDenied : public Exception {
    public:
        explicit PermissionDenied(const std::string& path);
        ~PermissionDenied() override;
        const char* Message() const override;
    };

    class AccessError : public Exception {
    public:
        explicit AccessError(const std::string& path);
        ~AccessError() override;
        const char* Message() const override;
    };

    class NotADirectory : public Exception {
    public:
        explicit NotADirectory(const std::string& path);
        ~NotADirectory() override;
        const char* Message() const override;
    };

    class NotReadable : public Exception {
    public:
        explicit NotReadable(const std::string& path);
        ~NotReadable() override;
        const char* Message() const override;
    };

    class NotWriteable : public Exception {
    public:
        explicit NotWriteable(const std::string& path);
        ~NotWriteable() override;
        const char* Message() const override;
    };

    // Lists path without hidden entries; a directory that cannot be opened
    // gives empty lists.
    explicit Directory(const char* path);
    ~Directory();

    // Replaces both lists by path's entries (names beginning with "." only
    // when hidden); false, lists untouched, when path cannot be opened.
    bool Read(const char* path, bool hidden);
    bool ReadCurrent(bool hidden);

    // Returns when path is a directory whose owner permission bits allow
    // what is asked; otherwise throws one of the Exception classes.
    static void Check(const char* path, bool mustRead, bool mustWrite);

    std::vector<std::string> subdirectories;
    std::vector<std::string> files;
};

// Removes one trailing "/" from path itself, then returns path up to and
// including its last "/" ("" when it holds none).
String ParentDirectory(String& path);
// path up to and including its last "/", or "".
String DirectoryPart(const String& path);
// The text after the last "." when that "." lies after the last "/" and is
// not the first char of path; otherwise "".
String Extension(const String& path);
// The text after the last "/" (all of path when it holds none).
String BaseName(const String& path);
// The current directory, ending in "/".
String CurrentDirectory();
// $HOME ending in "/", or "" when HOME is not set.
String HomeDirectory();
// Whether path names a directory (a symbolic link is followed). A
// directory opens as an input stream but reads as empty, so the readers of
// named files test for it before they open one.
bool IsDirectory(const char* path);

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_DIRECTORY_H
