/*
 * Builds the help table, with the present values of the application's settings in its last column.
 * Usage puts the text together in a string stream and returns it, so printing is left to the
 * caller and no setting changes. Three small helpers turn switches and mode numbers into the words
 * a user would type after the flag.
 */
#include <sstream>
#include <string>

#include "analysis/app/application.h"

namespace Duskmar {

namespace {

// Usage puts one blank before the dashes, so a finished rule is 74 characters wide.
const std::size_t kUsageRuleLength = 73;

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

// The x of mode 2 is the same word that the flag accepts and the XML report prints. A number other
// than 1 and 2 shows as off.
const char* MicrosatelliteWord(int mode)
{
    switch (mode) {
    case 1: return "on";
    case 2: return "x";
    default: return "off";
    }
}

// Here the fallback is on, not off as for microsatellites: mode 3 and each number without a case
// of its own read as on. The XML report leaves out its snp_type element for mode 3.
const char* SnpWord(int mode)
{
    switch (mode) {
    case 0: return "off";
    case 1: return "hom";
    case 2: return "het";
    default: return "on";
    }
}

}  // namespace

// The default column shows the current settings; help is answered before
// any rc file or flag is read, so these are the built-in defaults.
std::string Application::Usage() const
{
    // The same rule opens and closes the table, so it is built once.
    const std::string rule = " " + std::string(kUsageRuleLength, '-');
    // The columns are padded by hand inside the literals and no stream width is used. A setting's
    // value comes last on its line, so a long file name pushes nothing out of place, but a new row
    // has to be padded to match. One star marks an optional argument; two stars point to the note
    // that holds the indel length limit.
    std::ostringstream text;
    text << "\n"
         << "DUSKMAR  Version " << version << "\n"
         << rule << "\n"
         << " flag               function                    arguments          default\n"
         << " ---------------    ------------------------    ---------------    -------\n"
         << " -ace       (-a)    set ace file                ace file\n"
         << " -block             set/remove output blocks    +/- block name\n"
         << " -clear             remove DuskMar tags\n"
         << " -dir       (-d)    set data directory          directory" << projectDir << "\n"
         << " -flanking  (-f)    set site flanking length    0 - 50             " << flankingLength
         << "\n"
         << " -group     (-g)    select reads                regular exp.       \n"
         << " -help      (-h)    print this information\n"
         << " -inav              indel navigation file       * file/on/off      " << indelNavFile
         << "\n"
         << " -indel     (-i)    mark indels                 ** 1 - 30          "
         << OnOff(indelDetection) << "\n"
         << " -iscore            score limit for indels      0 - 99             " << indelScoreLimit
         << "\n"
         << " -ms                mark microsatellites        * on/off/x         "
         << MicrosatelliteWord(microsatelliteMode) << "\n"
         << " -nav       (-n)    set navigation file         * file/on/off      " << navFile << "\n"
         << " -output    (-o)    set output file             * file/on/off      " << outputFile
         << "\n"
         << " -quality   (-q)    set quality limit           0 - 50             " << qualityLimit
         << "\n"
         << " -rank      (-r)    set rank limit              * 1 - 6            " << rankLimit
         << "\n"
         << " -rcfile            load config from file       config file        \n"
         << " -ref               show reference positions    * ref ID/on/off    " << refId << "\n"
         << " -refcomp           compare with reference      * ref ID/on/off    " << refId << "\n"
         << " -source    (-s)    set source ID positions     posn1 posn2\n"
         << " -score             set score limit             0 - 99             " << scoreLimit
         << "\n"
         << " -snp               mark SNPs                   * het/hom/on/off   "
         << SnpWord(snpMode) << "\n"
         << " -tag       (-t)    set tag type                g / p / r          " << tagType << "\n"
         << " -update            update ace and phd files    * on/off           " << OnOff(update)
         << "\n"
         << " -verbosity (-v)    set verbosity               0 / 1 / 2          " << verbosity
         << "\n"
         << " -version           print DuskMar version\n"
         << " -window    (-w)    set window length           5 - 50             " << qualityWindow
         << "\n"
         << " -xml               print output in XML         * on/off           " << OnOff(xml)
         << "\n"
         << "\n"
         << " * The argument is optional.\n"
         << " ** This optional argument sets the upper limit for indel length (default "
         << maxIndelLength << ")\n"
         << rule << "\n"
         << "\n";
    // The text begins and ends with a line break, so a caller need not add one to set it apart.
    return text.str();
}

}  // namespace Duskmar
