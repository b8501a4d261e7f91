/*
 * Lists the fuzz targets in one table, pairing a name with the function to run and its input file,
 * for callers that walk it by index up to kTargetCount.
 */
#include "FuzzTargetTable.h"

namespace fuzz {

// An empty last field marks a target that has no file name in fuzz::input.
const Target kTargets[] = {
    {"command_line", FuzzCommandLine, ""},
    {"ini", FuzzIni, input::kIni},
    {"string_table", FuzzStringTable, input::kStringTable},
    {"xml_texts", FuzzXmlTexts, input::kXmlTexts},
    {"font", FuzzFont, input::kFont},
    {"particle", FuzzParticle, input::kParticle},
    {"profile", FuzzProfile, input::kProfile},
    {"picture", FuzzPicture, input::kPicture},
    {"zip_pack", FuzzZipPack, input::kZipPack},
    {"sound", FuzzSound, input::kSound},
    {"theora", FuzzTheora, input::kTheora},
    {"path_lookup", FuzzPathLookup, ""},
};
// Computed here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

}  // namespace fuzz
