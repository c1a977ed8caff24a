#ifndef DUSKMAR_TESTS_ANALYSIS_DETECT_CONTIG_PROJECT_H
#define DUSKMAR_TESTS_ANALYSIS_DETECT_CONTIG_PROJECT_H

// A one-contig project in a temporary directory, written as an outside
// assembler and base caller would leave it: an ACE file, and a PHD and a
// POLY file per read. Reads copy the consensus over their span; a test
// plants homozygous variants (another called base) and heterozygous sites
// (a halved called peak with a second peak under it) at chosen positions.
// The called peaks vary in height from base to base, as real traces do, so
// that the residuals of clean bases are not all zero.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/model/ace_file.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/project/phd_format.h"
#include "analysis/project/run_context.h"
#include "lib/base_letters.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace Testing {

// The span may begin before the consensus or run past its end: start = -5 with length 20 covers
// positions -5..14. Planted positions outside the span have no effect, because they are looked up
// only while walking over it.
struct PlantedRead {
    std::string name;
    int start = 0;  // aligned (0-based) position of the read's first padded base
    int length = 0;  // padded length
    bool complemented = false;
    std::map<int, char> homozygous;  // aligned position -> called base
    // The second base has to be A, C, G or T, and so does the called base at that position, since
    // both are used to index the four channels.
    std::map<int, char> heterozygous;  // aligned position -> second base
    // When false, the read still appears in the ACE file and its record still names a PHD file,
    // but neither that file nor the POLY file is written.
    bool withPhd = true;
};

struct PlantedTag {
    std::string type;
    int position = 0;  // aligned (0-based)
};

class ContigProject {
public:
    explicit ContigProject(const std::string& consensus) : consensus(consensus)
    {
        dir.MakeDir("edit_dir");
        dir.MakeDir("phd_dir");
        dir.MakeDir("poly_dir");
        // The context holds the address of this object's own options, so later changes such as the
        // one in Run are seen through it. A copied project would still point at the options of the
        // original.
        context.options = &options;
        context.aceFilePath = dir.Path("edit_dir/project.ace");
        context.phdDir = String(dir.Path("phd_dir/"));
        context.polyDir = String(dir.Path("poly_dir/"));
        context.tempPath = String(dir.Path("edit_dir/temp260101000000"));
        context.columnTagTypes.insert("column");
        context.columnIndelTagTypes.insert("columnIndel");
        options.qualityLimit = 20;
        options.qualityWindow = 10;
        options.update = false;
        // WriteAce names the reference read with this ending; change the two together.
        options.refId = ".REF";
    }

    // A read over consensus positions start .. start + length - 1.
    PlantedRead& AddRead(const std::string& name, int start, int length, bool complemented)
    {
        PlantedRead read;
        read.name = name;
        read.start = start;
        read.length = length;
        read.complemented = complemented;
        reads.push_back(read);
        // The reference points into the vector, and the next AddRead may move the elements. Finish
        // filling in one read before adding another, as AddSample does.
        return reads.back();
    }

    // Two reads of one sample, one per strand, over the whole consensus.
    void AddSample(const std::string& prefix, const std::map<int, char>& homozygous = {},
        const std::map<int, char>& heterozygous = {})
    {
        // Both strands take the same maps unchanged, because planted bases are given in contig
        // orientation. The forward read gets the suffix f, the complemented one r.
        for (bool complemented : {false, true}) {
            PlantedRead& read = AddRead(prefix + (complemented ? "r" : "f"), 0,
                static_cast<int>(consensus.size()), complemented);
            read.homozygous = homozygous;
            read.heterozygous = heterozygous;
        }
    }

    void SetReference(const std::string& padded, int start)
    {
        reference = padded;
        referenceStart = start;
    }

    void AddTag(const std::string& type, int position) { tags.push_back({type, position}); }

    // Writes the files and reads the contig back through the ACE reader.
    std::unique_ptr<Contig> Build()
    {
        WriteAce();
        for (const PlantedRead& read : reads)
            if (read.withPhd)
                WriteTraceFiles(read);
        AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        std::unique_ptr<Contig> contig;
        try {
            auto index = ace.ReadContigIndex();
            contig = ace.ReadContig(index->front());
        } catch (...) {
            ADD_FAILURE() << "the ACE file was not read:\n" << capturedErr.Finish();
            throw;
        }
        capturedErr.Finish();
        return contig;
    }

    // Builds the contig and runs Contig::Process on that many threads;
    // what went to standard error is left in `log`.
    std::unique_ptr<Contig> Analyse(bool windowed, int threads = 1)
    {
        std::unique_ptr<Contig> contig = Build();
        Run(*contig, windowed, threads);
        return contig;
    }

    void Run(Contig& contig, bool windowed, int threads = 1)
    {
        options.lowMemory = windowed;
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            contig.Process(options, threads);
        } catch (...) {
            log = capturedErr.Finish();
            ADD_FAILURE() << "the analysis failed:\n" << log;
            throw;
        }
        log = capturedErr.Finish();
    }

    std::string PhdPath(const std::string& name) const
    {
        return dir.Path("phd_dir/" + name + ".phd.1");
    }

    Testing::TempDir dir;
    std::string consensus;
    std::vector<PlantedRead> reads;
    // Padded text of the reference read; while it is empty, no reference is written or counted.
    std::string reference;
    int referenceStart = 0;
    std::vector<PlantedTag> tags;
    Options options;
    RunContext context;
    StringTrue all;
    std::string log;

    // Any other character comes back unchanged, so the 'N' that stands for no second base survives
    // complementing.
    static char Complement(char base)
    {
        switch (base) {
        case 'A': return 'T';
        case 'C': return 'G';
        case 'G': return 'C';
        case 'T': return 'A';
        default: return base;
        }
    }

private:
    struct Base {
        char called;
        char second;  // 'N' for none
        int channel[4];  // A, C, G, T in contig orientation
    };

    // The read's padded text in contig orientation: the consensus over its
    // span, filler bases where it lies outside, its planted calls.
    std::string PaddedText(const PlantedRead& read) const
    {
        // The index is taken modulo 4 and shifted to be non-negative, since % keeps the sign in
        // C++: position -1 gives 3, an 'A', and position -4 gives 0, a 'T'.
        static const char filler[] = "TGCA";
        std::string text;
        for (int i = 0; i < read.length; ++i) {
            const int p = read.start + i;
            char c = p >= 0 && p < static_cast<int>(consensus.size()) ? consensus[p]
                                                                      : filler[((p % 4) + 4) % 4];
            // Planted calls are applied last, so they also replace filler. A planted '*' becomes a
            // pad, which Bases then leaves out.
            const auto hom = read.homozygous.find(p);
            if (hom != read.homozygous.end())
                c = hom->second;
            text += c;
        }
        return text;
    }

    // An FNV-1a style hash of the read name and base index, reduced to 0..399. It uses no random
    // state, so a read gets the same peaks on every run; the arithmetic is unsigned because it
    // relies on wrapping.
    static int Hash(const std::string& name, int k)
    {
        unsigned h = 2166136261u;
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        h = (h ^ static_cast<unsigned>(k)) * 16777619u;
        return static_cast<int>(h % 400u);
    }

    // The bases of the read (unpadded, contig orientation) with their peaks.
    std::vector<Base> Bases(const PlantedRead& read) const
    {
        const std::string text = PaddedText(read);
        std::vector<Base> bases;
        for (int i = 0; i < read.length; ++i) {
            if (text[i] == '*')
                continue;
            Base b;
            b.called = text[i];
            b.second = 'N';
            for (int& c : b.channel)
                c = 30;
            const int k = static_cast<int>(bases.size());
            const int called = BaseIndex(b.called);
            const auto het = read.heterozygous.find(read.start + i);
            if (het != read.heterozygous.end()) {
                b.second = het->second;
                b.channel[called] = 560;
                b.channel[BaseIndex(het->second)] = 520;
            } else if (called >= 0) {
                b.channel[called] = 800 + Hash(read.name, k);
            }
            bases.push_back(b);
        }
        return bases;
    }

    void WriteTraceFiles(const PlantedRead& read)
    {
        const std::vector<Base> bases = Bases(read);
        const int n = static_cast<int>(bases.size());
        std::string phd;
        PhdFormat::Header header;
        header.sequenceName = read.name;
        header.chromatFile = read.name;
        header.phredVersion = "0.0";
        header.callMethod = "test";
        header.time = "Thu Jan  1 00:00:00 2026";
        header.traceSamples = 12 * n + 20;
        header.chem = "term";
        header.dye = "big";
        PhdFormat::AppendHeader(phd, header);
        std::string poly = read.name + " 1 1 1 1 1\n";
        for (int i = 1; i <= n; ++i) {
            const Base& b = bases[static_cast<size_t>(read.complemented ? n - i : i - 1)];
            const int peak = 10 + 12 * (i - 1);
            const char called = read.complemented ? Complement(b.called) : b.called;
            const char second = read.complemented ? Complement(b.second) : b.second;
            PhdFormat::AppendRow(phd, called, 40, peak);
            int own[4];
            for (int c = 0; c < 4; ++c)
                own[c] = read.complemented ? b.channel[3 - c] : b.channel[c];
            const int calledChannel = BaseIndex(b.called);
            const int calledArea = calledChannel >= 0 ? b.channel[calledChannel] : 0;
            poly += std::string(1, called) + " " + std::to_string(peak) + " " +
                std::to_string(calledArea) + " 0 ";
            if (b.second == 'N')
                poly += "N -1 -1 0";
            else
                poly += std::string(1, second) + " " + std::to_string(peak) + " " +
                    std::to_string(b.channel[BaseIndex(b.second)]) + " 0";
            for (int c = 0; c < 4; ++c)
                poly += " " + std::to_string(own[c]);
            poly += "\n";
        }
        PhdFormat::AppendEnd(phd, true);
        dir.Write("phd_dir/" + read.name + ".phd.1", phd);
        dir.Write("poly_dir/" + read.name + ".poly", poly);
    }

    // The text stays in contig orientation even for complemented reads, as the ACE format expects.
    // The QA line marks the whole padded length, and the PHD name must match the one used by
    // WriteTraceFiles.
    static std::string ReadRecord(const std::string& name, const std::string& text)
    {
        const std::string length = std::to_string(text.size());
        return "RD " + name + " " + length + " 0 0\n" + text + "\n\nQA 1 " + length + " 1 " +
            length + "\nDS CHROMAT_FILE: " + name + " PHD_FILE: " + name +
            ".phd.1 TIME: Thu Jan  1 00:00:00 2026\n\n";
    }

    void WriteAce() const
    {
        // The count appears in both the AS and CO lines and has to include the reference. Read
        // records follow in the same order as the AF lines, reference first.
        const int count = static_cast<int>(reads.size()) + (reference.empty() ? 0 : 1);
        std::string ace = "AS 1 " + std::to_string(count) + "\n\nCO c1 " +
            std::to_string(consensus.size()) + " " + std::to_string(count) + " 0 U\n" + consensus +
            "\n\n";
        const std::string refName = "genome.REF";
        if (!reference.empty())
            ace += "AF " + refName + " U " + std::to_string(referenceStart + 1) + "\n";
        // ACE positions are 1-based, so start 0 is written as 1 and start -5 as -4.
        for (const PlantedRead& read : reads)
            ace += "AF " + read.name + (read.complemented ? " C " : " U ") +
                std::to_string(read.start + 1) + "\n";
        ace += "\n";
        if (!reference.empty())
            ace += ReadRecord(refName, reference);
        for (const PlantedRead& read : reads)
            ace += ReadRecord(read.name, PaddedText(read));
        for (const PlantedTag& tag : tags)
            ace += "CT{\nc1 " + tag.type + " someone " + std::to_string(tag.position + 1) + " " +
                std::to_string(tag.position + 1) + " 260101:000000\n}\n\n";
        dir.Write("edit_dir/project.ace", ace);
    }
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_ANALYSIS_DETECT_CONTIG_PROJECT_H
