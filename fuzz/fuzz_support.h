#ifndef DUSKMAR_FUZZ_FUZZ_SUPPORT_H
#define DUSKMAR_FUZZ_FUZZ_SUPPORT_H

// Shared pieces of the fuzz targets: a scratch directory for the readers
// that want a file, and a sink for the progress and warning text that the
// readers write, which would otherwise slow every run down.

#include <sys/stat.h>
#include <unistd.h>

#include <ftw.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace FuzzSupport {

// A directory made once per fuzzing process and removed at its exit.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/duskmar_fuzz_XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern + "/";
    }
    ~ScratchDir() { nftw(root.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Creates root + relative (one level) and returns it with a final "/".
    std::string MakeDir(const std::string& relative) const
    {
        mkdir((root + relative).c_str(), 0755);
        return root + relative + "/";
    }

    // Writes the bytes to root + relative, replacing what was there.
    std::string Write(const std::string& relative, const std::uint8_t* data, std::size_t size) const
    {
        std::string path = root + relative;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path;
    }
    std::string Write(const std::string& relative, const std::string& text) const
    {
        return Write(relative, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    void Remove(const std::string& relative) const { std::remove((root + relative).c_str()); }

    std::string root;  // ends in "/"

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        std::remove(path);
        return 0;
    }
};

inline ScratchDir& Scratch()
{
    static ScratchDir dir;
    return dir;
}

// Sends std::cerr (and std::cout) nowhere while it lives. Set
// DUSKMAR_FUZZ_VERBOSE to see the readers' messages when replaying a case.
class QuietStreams {
public:
    QuietStreams()
    {
        if (std::getenv("DUSKMAR_FUZZ_VERBOSE") != nullptr)
            return;
        savedErr = std::cerr.rdbuf(&sink);
        savedOut = std::cout.rdbuf(&sink);
    }
    ~QuietStreams()
    {
        if (savedErr != nullptr)
            std::cerr.rdbuf(savedErr);
        if (savedOut != nullptr)
            std::cout.rdbuf(savedOut);
        std::cerr.clear();
        std::cout.clear();
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

private:
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };

    NullBuffer sink;
    std::streambuf* savedErr = nullptr;
    std::streambuf* savedOut = nullptr;
};

// The input as text.
inline std::string Text(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as the words of a command line: one word per line, a NUL ends
// a word too.
inline std::vector<std::string> Words(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

}  // namespace FuzzSupport

#endif  // DUSKMAR_FUZZ_FUZZ_SUPPORT_H
