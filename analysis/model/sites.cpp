/*
 * Supplies the out-of-line members of the site records: the score rounding that reports share and
 * the constructors that fill tag-based records.
 */
#include "analysis/model/sites.h"

namespace Duskmar {

namespace {

// A score shows as 99 percent at most, as soon as it passes 99.9.
const float kHighestPercent = 99.9f;
const int kHighestShownPercent = 99;

}  // namespace

MarkedSite::~MarkedSite() = default;

int MarkedSite::Position() const
{
    return position;
}

SnpSite::~SnpSite() = default;

int SnpSite::ScorePercent() const
{
    // Truncates rather than rounds, so a score of 0.987 shows as 98, and a full 1.0 shows as 99.
    const float percent = 100.0f * score;
    return percent > kHighestPercent ? kHighestShownPercent : static_cast<int>(percent);
}

RepeatSite::~RepeatSite() = default;

ManualSite::ManualSite(int position, int end, const String& type, const String& comment)
    : MarkedSite(position), end(end), type(type)
{
    // CommentedSite has no constructor taking the text, so it is assigned here; the parameter
    // hides the member, hence this->.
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
