#ifndef DUSKMAR_VORNEL_TRACE_JOB_H
#define DUSKMAR_VORNEL_TRACE_JOB_H

#include <exception>
#include <string>
#include <vector>

#include "vornel/output_text.h"
#include "vornel/trace_log.h"

namespace Vornel {

// One trace converted ahead of its turn: what its conversion had to say,
// and either its two files, written but provisional, or their texts, to
// be written at the turn.
class TraceJob {
public:
    TraceJob() = default;
    // Files not kept are removed: a run that ends before their turn would
    // not have written them.
    ~TraceJob();
    TraceJob(const TraceJob&) = delete;
    TraceJob& operator=(const TraceJob&) = delete;

    // Made ready for the next trace; the texts keep their memory.
    void Clear();

    // A file about to be written ahead of the turn. Until it is kept it is
    // removed with the job, and by a signal that ends the program while
    // LiveTemporaryFiles watches; the number it is known by there, to make
    // it between LiveTemporaryFiles::Creating and Created.
    int AddProvisionalFile(const std::string& path);
    // At the turn: the files stay.
    void KeepFiles();
    void RemoveFiles();

    bool converted = false;  // false: the whole trace is left for its turn
    bool written = false;  // both files are in place
    TraceLog log;
    bool decompressionFailed = false;  // the run has failed with it
    bool phdReady = false;
    bool polyReady = false;
    OutputText phd;
    OutputText poly;
    // What ended the conversion early; the texts ready before it stand.
    std::exception_ptr failure;

private:
    struct ProvisionalFile {
        std::string path;
        int known;  // its number among the live temporary files
    };

    std::vector<ProvisionalFile> files;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_TRACE_JOB_H
