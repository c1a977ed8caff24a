#ifndef DUSKMAR_TESTS_SUPPORT_SCOPED_ENV_H
#define DUSKMAR_TESTS_SUPPORT_SCOPED_ENV_H

// Changes to the test process's own environment and working directory
// that last for one scope: the old state is put back when the object goes,
// so that one test's HOME, DUSKMAR_PATH or PWD cannot leak into the next.

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Duskmar {
namespace Testing {

class ScopedEnv {
public:
    // Remembers the variable and changes nothing until Set or Unset.
    explicit ScopedEnv(const char* name) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
    }
    // Sets the variable to value; a null value unsets it.
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name)
    {
        if (value)
            Set(value);
        else
            Unset();
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name) { Set(value); }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& value) const { setenv(name_, value.c_str(), 1); }
    void Unset() const { unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Works in dir for one scope, with PWD naming it as a shell would.
class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& dir) : pwd_("PWD", dir)
    {
        char buffer[4096];
        previous_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        if (chdir(dir.c_str()) != 0)
            throw std::runtime_error("cannot change to " + dir);
    }
    ~ScopedDirectory()
    {
        if (chdir(previous_.c_str()) != 0)
            std::abort();  // every later test would run in the wrong place
    }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

private:
    ScopedEnv pwd_;
    std::string previous_;
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_SCOPED_ENV_H
