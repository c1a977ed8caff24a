// The rewritten ACE and PHD files as an independent parser reads them
// (Debian's python3-biopython: Bio.Sequencing.Ace and Bio.Sequencing.Phd).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/project/contig_update.h"
#include "analysis/project/tag_fixture.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Checks that ACE and PHD files rewritten by RunContext can still be read by Biopython. SetUp lays
// out sample files, Prepare fills one read and one update record, and Run writes their tags into
// the PHD and ACE files. Parse then runs a Python script whose printed summary is compared with
// the expected lines, after two updates and again after clearing.
const char kPython[] = "/usr/bin/python3";

// Prints one line for the assembly, one for each contig tag and one for each PHD file. The "or []"
// covers a contig without tags, where ct may be None.
const char kScript[] = R"(import sys
from Bio.Sequencing import Ace, Phd
with open(sys.argv[1]) as handle:
    ace = Ace.read(handle)
print("contigs", ace.ncontigs, len(ace.contigs), "reads", len(ace.contigs[0].reads))
for tag in ace.contigs[0].ct or []:
    print("CT", tag.name, tag.tag_type, tag.program, tag.padded_start, tag.padded_end, tag.date,
          "|".join(tag.comment), "|".join(tag.info))
for path in sys.argv[2:]:
    with open(path) as handle:
        phd = Phd.read(handle)
    print("PHD", phd.file_name, len(phd.sites), phd.comments["chromat_file"], phd.sites[-1])
)";

bool HaveParser()
{
    const std::string probe = std::string(kPython) +
        " -c 'import Bio.Sequencing.Ace, Bio.Sequencing.Phd' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

class InteroperabilityTest : public ::testing::Test, public Testing::TagProject {
protected:
    void SetUp() override
    {
        if (!HaveParser())
            GTEST_SKIP() << "python3-biopython is not installed (" << kPython
                         << " cannot import Bio.Sequencing): interoperability not checked";
        dir.Write("edit_dir/p.ace", Read(std::string(TEST_DATA_DIR) + "/ace/editor_sample.ace"));
        // Every read of the assembly gets the sample read's PHD file.
        const std::string phd = Read(std::string(TEST_DATA_DIR) + "/project/ML4924R.phd.1");
        // ClearTags throws when a PHD file named in the ACE file is missing, so one read's file
        // would not do.
        for (const char* name : {"K26-217c", "K26-526t", "K26-961c", "K26-394c", "K26-291s",
                 "K26-822c", "K26-572c", "K26-766c"})
            WritePhd(name, phd);
    }

    // What the parser makes of the ACE file and the PHD file.
    std::string Parse()
    {
        const std::string script = dir.Write("parse.py", kScript);
        const std::string out = dir.Path("parsed.txt");
        // Joining stderr to the output puts a Python traceback into the failure message.
        const std::string command = std::string(kPython) + " " + script + " " +
            context.aceFilePath + " " + PhdPath("K26-217c") + " > " + out + " 2>&1";
        const int status = std::system(command.c_str());
        const std::string text = Read(out);
        EXPECT_EQ(status, 0) << text;
        return text;
    }

    // Needs Prepare first, since read is null until then. The vector holds a copy of record, so a
    // second run starts from the same sites.
    void Run()
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        context.UpdatePhdTags(contig, *read);
        std::vector<ContigUpdate> updates{record};
        context.UpdateAceFile(updates);
        capturedErr.Finish();
    }

    void Prepare()
    {
        SetConsensus(std::string(1475, 'A'));
        read = &AddRead("K26-217c", std::string(180, 'A'), 100, true);
        read->qualityStart = 11;
        read->qualityEnd = 170;
        // The read starts at 100, so index 21 lies at 100 + 21 - 1 = 120. It is complemented and
        // 180 bases long, so its PHD file gets position 180 - 21 + 1 = 160.
        SetCall(*read, 21, 'A', 'G', 2, 0.97f);  // aligned position 120
        AddSite(120, 0.97f);

        record.contigName = "Contig1";
        // Positions here count from 0 and the ACE tags from 1: 119 becomes 120, and the indel's
        // aligned 305 becomes 306. The repeat 200 to 210 becomes 201 to 210, as its end is
        // exclusive. The indel's unaligned 300 goes into the comment unchanged.
        SnpSite site;
        site.position = 119;
        site.score = 0.97f;
        site.reported = true;
        record.snpSites.Add(site);
        record.microsatellites.Add(RepeatSite(200, 210, 3));
        IndelSite indel;
        indel.position = 300;
        indel.alignedPosition = 305;
        indel.scorePercent = 90;
        indel.indelLength = 2;
        record.indelSites.push_back(indel);
    }

    Sequence* read = nullptr;
    ContigUpdate record;
};

// The script prints the comment and then the info, so a tag with neither ends in two spaces. The
// text of these tags arrives as info, that of the own tags as comment.
const char kForeignTags[] =
    "CT Contig1 repeat viewer 976 986 971218:180623  \n"
    "CT Contig1 comment viewer 996 1007 971218:180623  This is line 1 of a comment|There may be "
    "any number of lines\n"
    "CT Contig1 oligo viewer 963 987 971218:180623  standard.1 acataagacattctaaatttttact 50 "
    "U|seq from clone\n";

// The date is that of the second run; a tag left from the first would show up as an extra line.
const char kOwnTags[] =
    "CT Contig1 duskMarRank2 duskMar 120 120 270102:030405 97 \n"
    "CT Contig1 repeat duskMar 201 210 270102:030405 3-mer \n"
    "CT Contig1 indelSite duskMar 306 306 270102:030405 300 Score: 90 Length: 2 \n";

// The name inside the file stays that of the sample read, although the file is stored under
// K26-217c.
const char kPhdLine[] = "PHD ML4924R 180 ML4924R ('a', '43', '1958')\n";

TEST_F(InteroperabilityTest, RewrittenFilesStayReadable)
{
    Prepare();
    Run();
    context.runDate = Testing::UtcDate(Testing::kLaterRunTime);
    Run();  // the second run replaces the first run's tags
    EXPECT_EQ(Parse(), std::string("contigs 1 1 reads 8\n") + kForeignTags + kOwnTags + kPhdLine);
    const std::string phd = Read(PhdPath("K26-217c"));
    EXPECT_NE(phd.find("TYPE: heterozygoteAG\nSOURCE: duskMar\nUNPADDED_READ_POS: 160 160\n"),
        std::string::npos);

    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    context.ClearTags();
    capturedErr.Finish();
    EXPECT_EQ(Parse(), std::string("contigs 1 1 reads 8\n") + kForeignTags + kPhdLine);
}

}  // namespace
}  // namespace Duskmar
