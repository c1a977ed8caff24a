#ifndef DUSKMAR_PELSTROM_FASTA_READER_H
#define DUSKMAR_PELSTROM_FASTA_READER_H

#include "lib/file_reader.h"
#include "lib/text_string.h"

namespace Duskmar {

// Reads the records of a FASTA file one at a time. A header line is one
// whose first non-blank char is '>'; the record's name is the first word
// after it (empty when there is none) and its sequence text the following
// lines joined as they stand. Blank lines are passed over; lines before the
// first header become the start of the first record's text.
class FastaReader {
public:
    FastaReader();

    bool Open(const String& path);
    void Close();

    // The next record; false when the file holds no further one.
    bool Next(String& name, String& sequence);

private:
    bool LineIsHeader();
    String HeaderName();

    FileReader reader;
    String line;
    String pendingName;
    bool pendingHeader;
    bool finished;
};

}  // namespace Duskmar

#endif  // DUSKMAR_PELSTROM_FASTA_READER_H
