#include "pelstrom/fasta_reader.h"

#include "lib/directory.h"

namespace Duskmar {

FastaReader::FastaReader() : pendingHeader(false), finished(true) { }

bool FastaReader::Open(const String& path)
{
    pendingName.Clear();
    pendingHeader = false;
    // A directory would open and read as a file without records.
    finished = IsDirectory(path.data) || !reader.Open(path);
    return !finished;
}

void FastaReader::Close()
{
    reader.stream.close();
    finished = true;
}

bool FastaReader::Next(String& name, String& sequence)
{
    if (finished)
        return false;
    // Text before the first header is gathered in the same call as the
    // first record, so it starts that record's sequence.
    sequence.Clear();
    bool open = pendingHeader;
    if (open)
        name = pendingName;
    while (reader.ReadNonBlankLine(line)) {
        if (!LineIsHeader()) {
            sequence.Append(line);
            continue;
        }
        if (open) {
            pendingName = HeaderName();
            pendingHeader = true;
            return true;
        }
        open = true;
        name = HeaderName();
    }
    finished = true;
    // The last record ends here without a following header; if no header was seen, open is still
    // false.
    return open;
}

bool FastaReader::LineIsHeader()
{
    StringCursor cursor(line);
    char c;
    return cursor.NextNonSpace(c) && c == '>';
}

String FastaReader::HeaderName()
{
    StringCursor cursor(line);
    cursor.SkipTo('>');
    cursor.Forward(1);
    String word;
    cursor.GetWord(word);
    return word;
}

}  // namespace Duskmar
