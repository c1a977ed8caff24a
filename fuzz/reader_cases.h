#ifndef DUSKMAR_FUZZ_READER_CASES_H
#define DUSKMAR_FUZZ_READER_CASES_H

// What the ACE and read-loading fuzz targets do with one input, shared with
// the regression tests that replay the inputs the fuzzing found: each run
// gives a transcript of the readers' messages and the outcome, with the
// scratch directory's path cut out so that it compares across runs.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/model/ace_file.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/model/sequence.h"
#include "analysis/project/run_context.h"
#include "lib/parse_error.h"

namespace ReaderCases {

// Collects what goes to std::cerr while it lives.
class StderrTranscript {
public:
    StderrTranscript() : saved(std::cerr.rdbuf(text.rdbuf())) { }
    ~StderrTranscript()
    {
        std::cerr.rdbuf(saved);
        std::cerr.clear();
    }
    StderrTranscript(const StderrTranscript&) = delete;
    StderrTranscript& operator=(const StderrTranscript&) = delete;

    // The messages so far, then the outcome on a line of its own, with
    // every occurrence of root removed.
    std::string Finish(const std::string& root, const std::string& outcome)
    {
        std::string messages = text.str();
        if (!messages.empty() && messages.back() != '\n')
            messages += '\n';
        messages += "=> " + outcome + "\n";
        for (std::size_t at = messages.find(root); at != std::string::npos;
             at = messages.find(root, at))
            messages.erase(at, root.size());
        return messages;
    }

private:
    std::ostringstream text;
    std::streambuf* saved;
};

// The directories of one case: root holds the ACE file, phd_dir/ and
// poly_dir/ (all ending in "/").
struct ProjectDirs {
    std::string root;
    std::string phdDir;
    std::string polyDir;
};

inline void Prepare(Duskmar::RunContext& context, Duskmar::Options& options,
    const ProjectDirs& dirs, const std::string& acePath)
{
    context.options = &options;
    context.aceFilePath = acePath;
    context.phdDir = Duskmar::String(dirs.phdDir);
    context.polyDir = Duskmar::String(dirs.polyDir);
}

// Each contig pass reads on to the end of the file, so a file of many CO
// lines costs the square of its size; a few contigs find the same faults.
const std::size_t kMaxContigs = 16;

// The ACE reader on the file at acePath: the index pass, every contig pass
// and the ACE part of each read's loading (a PHD file is read only when
// phd_dir holds it).
inline std::string ReadAceFile(const ProjectDirs& dirs, const std::string& acePath)
{
    StderrTranscript transcript;
    Duskmar::Options options;
    options.refId = ".REF";
    Duskmar::RunContext context;
    Prepare(context, options, dirs, acePath);
    Duskmar::StringTrue all;
    Duskmar::AceFile ace(acePath.c_str(), &options, &context, &all);
    std::ostringstream outcome;
    try {
        std::unique_ptr<std::vector<Duskmar::ContigIndexEntry>> index = ace.ReadContigIndex();
        outcome << index->size() << " contigs";
        for (std::size_t i = 0; i < index->size() && i < kMaxContigs; ++i) {
            outcome << "; contig " << (*index)[i].name << ": ";
            std::unique_ptr<Duskmar::Contig> contig;
            try {
                contig = ace.ReadContig((*index)[i]);
            } catch (const Duskmar::ParseError& e) {
                outcome << "ParseError " << e.what();
                continue;
            } catch (int status) {
                outcome << "status " << status;
                continue;
            }
            outcome << contig->size() << " reads";
            for (Duskmar::Sequence* read : *contig) {
                outcome << ", " << read->name << " ";
                try {
                    read->Read(contig.get(), options.qualityLimit, options.qualityWindow);
                    outcome << (read->valid ? "valid" : "not valid");
                } catch (const std::runtime_error& e) {
                    outcome << "runtime_error " << e.what();
                } catch (int status) {
                    outcome << "status " << status;
                }
            }
        }
    } catch (const Duskmar::ParseError& e) {
        outcome << "ParseError " << e.what();
    } catch (int status) {
        outcome << "status " << status;
    }
    return transcript.Finish(dirs.root, outcome.str());
}

// One read's PHD and POLY files. The input's first byte chooses the read's
// orientation (bit 0: complemented) and whether manual tags are collected
// (bit 1); the rest is the PHD file, then, after a line "~~poly~~", the POLY
// file (none when there is no such line). The read's ACE record is fixed,
// so the loaders see a read of known length.
const char kPolySeparator[] = "\n~~poly~~\n";

inline std::string AceTextForLoading(char orientation)
{
    const std::string padded = "ACG*TTAC*GA";
    const std::string length = std::to_string(padded.size());
    return "AS 1 1\n\nCO c " + length + " 1 1 U\n" + padded + "\n\nAF r " + orientation +
        " 1\nBS 1 " + length + " r\n\nRD r " + length + " 0 0\n" + padded + "\n\nQA 2 " + length +
        " 1 " + length + "\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1 TIME: Thu Jan  1 00:00:00 2009\n";
}

// Lays out the case in dirs (the ACE file as root + "u.ace" or "c.ace")
// and loads the read; writeFile(path, text) writes one file.
template <typename WriteFile>
std::string LoadRead(
    const ProjectDirs& dirs, const std::uint8_t* data, std::size_t size, WriteFile writeFile)
{
    if (size == 0)
        return "=> empty input\n";
    const bool complemented = (data[0] & 1) != 0;
    const std::string acePath = dirs.root + (complemented ? "c.ace" : "u.ace");
    writeFile(acePath, AceTextForLoading(complemented ? 'C' : 'U'));
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = rest.find(kPolySeparator);
    writeFile(dirs.phdDir + "r.phd.1", rest.substr(0, split));
    const std::string polyPath = dirs.polyDir + "r.poly";
    if (split == std::string::npos)
        std::remove(polyPath.c_str());
    else
        writeFile(polyPath, rest.substr(split + sizeof kPolySeparator - 1));

    StderrTranscript transcript;
    Duskmar::Options options;
    options.inhibitClearTags = (data[0] & 2) != 0;
    Duskmar::RunContext context;
    Prepare(context, options, dirs, acePath);
    context.manualTagTypes.insert("polymorphism");
    context.manualTagTypes.insert("genotype");
    Duskmar::StringTrue all;
    Duskmar::AceFile ace(acePath.c_str(), &options, &context, &all);
    std::unique_ptr<Duskmar::Contig> contig = ace.ReadContig(ace.ReadContigIndex()->front());
    std::string outcome;
    try {
        Duskmar::Sequence& read = *contig->front();
        context.ReadSequenceData(*contig, read);
        outcome = read.valid ? "valid" : "not valid";
        outcome += ", " + std::to_string(contig->manualGenotypes.size()) + " manual genotypes";
    } catch (const std::runtime_error& e) {
        outcome = std::string("runtime_error ") + e.what();
    } catch (int status) {
        outcome = "status " + std::to_string(status);
    }
    return transcript.Finish(dirs.root, outcome);
}

}  // namespace ReaderCases

#endif  // DUSKMAR_FUZZ_READER_CASES_H
