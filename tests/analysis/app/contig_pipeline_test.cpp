// ContigPipeline: contigs analysed side by side give what the serial path
// gives, also when the writer is slow and later contigs share a PHD file
// with earlier ones.

#include "analysis/app/contig_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

const std::string kFixture = std::string(TEST_DATA_DIR) + "/multi_contig/";
// Read 0000a04f of contig a04 placed in contig a02 as well.
const std::string kSharedReadAce = kFixture + "shared_read/bench.ace";
const int kThreads = 4;
const time_t kRunTime = 1767225600;

using Files = std::map<std::string, std::string>;

// The PHD files after a run, with their contents.
Files PhdFiles(const Testing::TempDir& dir)
{
    Files files;
    for (const std::string& name : Testing::ListDir(dir / "phd_dir"))
        files[name] = Testing::ReadFile(dir / ("phd_dir/" + name));
    return files;
}

// One run on a fresh copy of the fixture's PHD files, the tags of earlier
// rewrites kept, so that the last version of a shared file shows every
// rewrite that came before it.
class PipelineRun {
public:
    PipelineRun() : dir("duskmar-pipeline")
    {
        dir.MakeDir("phd_dir");
        for (const std::string& name : Testing::ListDir(kFixture + "phd_dir"))
            Testing::WriteFile(
                dir / ("phd_dir/" + name), Testing::ReadFile(kFixture + "phd_dir/" + name));
        options.qualityLimit = 20;
        options.qualityWindow = 10;
        options.inhibitClearTags = true;
        context.options = &options;
        context.aceFilePath = kSharedReadAce;
        context.phdDir = String(dir / "phd_dir/");
        context.polyDir = String(kFixture + "poly_dir/");
        context.tempPath = String(dir / "temp");
        // The tags carry the run's date: both runs take the same one.
        context.runDate = Date(kRunTime);
    }

    // The names of the contigs in the order they were emitted.
    std::vector<std::string> Run(int threads, std::chrono::milliseconds firstEmit)
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
        const auto index = ace.ReadContigIndex();
        std::vector<std::string> emitted;
        const ContigPipeline::Emit emit = [&emitted, firstEmit](Contig& contig) {
            if (emitted.empty())
                std::this_thread::sleep_for(firstEmit);
            emitted.push_back(contig.consensus.name);
        };
        if (threads > 1) {
            ContigPipeline(options, context, ace, *index, threads).Run(emit);
        } else {
            for (const ContigIndexEntry& entry : *index) {
                std::unique_ptr<Contig> contig = ace.ReadContig(entry);
                contig->Process(options);
                emit(*contig);
            }
        }
        messages = capturedErr.Finish();
        return emitted;
    }

    Testing::TempDir dir;
    Options options;
    RunContext context;
    StringTrue all;
    std::string messages;
};

TEST(ContigPipelineTest, GivesTheSerialResultWhileTheWriterLagsBehind)
{
    PipelineRun serial;
    const std::vector<std::string> order = serial.Run(1, std::chrono::milliseconds(0));
    ASSERT_EQ(order, (std::vector<std::string>{"a00", "a01", "a02", "a03", "a04", "a05"}));

    // While the writer holds the first contig, the workers run ahead; the
    // contig that shares a02's read must still load a02's rewrite.
    PipelineRun parallel;
    EXPECT_EQ(parallel.Run(kThreads, std::chrono::milliseconds(300)), order);
    EXPECT_EQ(parallel.messages, serial.messages);
    EXPECT_EQ(PhdFiles(parallel.dir), PhdFiles(serial.dir));
}

}  // namespace
}  // namespace Duskmar
