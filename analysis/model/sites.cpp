/*
 * Builds the positioned site records and reports their position, the key under which SiteMap files
 * a copy.
 */
#include "analysis/model/sites.h"

namespace Duskmar {

MarkedSite::~MarkedSite() = default;

int MarkedSite::Position() const
{
    return position;
}

SnpSite::~SnpSite() = default;

RepeatSite::~RepeatSite() = default;

ManualSite::ManualSite(int position, int end, const String& type, const String& comment)
    : MarkedSite(position), end(end), type(type)
{
    // comment belongs to the CommentedSite base, so the initializer list here cannot name it.
    this->comment = comment;
}

ManualSite::~ManualSite() = default;

ManualGenotype::ManualGenotype(int position, int readPosition, const String& readName,
    const String& type, const String& comment)
    : MarkedSite(position), readPosition(readPosition), readName(readName), type(type)
{
    this->comment = comment;
}

ManualGenotype::~ManualGenotype() = default;

}  // namespace Duskmar
