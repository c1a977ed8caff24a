#ifndef DUSKMAR_TESTS_SUPPORT_TEMP_PROJECT_H
#define DUSKMAR_TESTS_SUPPORT_TEMP_PROJECT_H

// A scratch project for one test: "project/" with the chosen
// subdirectories and an empty "home/" beside it in a fresh temporary
// directory, and the means to run a program in it. Runs see that empty
// HOME and no DUSKMAR_PATH, so that no settings file of the machine leaks
// in.

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace Testing {

class TempProject {
public:
    explicit TempProject(
        std::initializer_list<const char*> subdirectories = {"chromat_dir", "phd_dir", "poly_dir"},
        const std::string& prefix = "duskmar-project")
        : root(prefix), dir(root.MakeDir("project")), home(root.MakeDir("home"))
    {
        for (const char* name : subdirectories)
            MakeDirectory(name);
    }

    void MakeDirectory(const std::string& relative) const { mkdir(Path(relative).c_str(), 0755); }

    // Copies the files of a directory tree into the project (the
    // project's own subdirectories are merged).
    void CopyTree(const std::string& from) const
    {
        std::filesystem::copy(from, dir,
            std::filesystem::copy_options::recursive |
                std::filesystem::copy_options::overwrite_existing);
    }

    // A file inside the project, by its path relative to the project.
    std::string Path(const std::string& relative) const { return dir + relative; }
    std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        WriteFile(Path(relative), bytes);
    }
    bool Has(const std::string& relative) const { return Exists(Path(relative)); }
    std::vector<std::string> List(const std::string& relative) const
    {
        return ListDir(Path(relative));
    }

    // Runs program in workDir: the project itself when empty, else a path
    // relative to the project or an absolute one. env: variables to set
    // over HOME and the inherited environment; an empty value unsets one.
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
        const std::string& workDir = "", const std::map<std::string, std::string>& env = {}) const
    {
        RunSettings settings;
        settings.workDir = workDir.empty() ? dir : workDir[0] == '/' ? workDir : dir + workDir;
        settings.env = env;
        settings.env.emplace("HOME", home.substr(0, home.size() - 1));
        return RunProgram(program, args, settings);
    }

    TempDir root;
    std::string dir;  // the project, ending in "/"
    std::string home;  // an empty HOME, ending in "/"
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_TEMP_PROJECT_H
