#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "system/services/localization/StringTables.h"

// The input as the current and as a named string table, loaded through the
// file system as the game loads them.
int FuzzStringTable(const uint8_t* data, size_t size)
{
    fuzz::WriteScratchFile(fuzz::input::kStringTable, data, size);
    StringTables tables;
    tables.SetStringTable(fuzz::input::kStringTable);
    tables.SetNamedStringTable(fuzz::input::kStringTable, "named");
    if (tables.GetLocalizedString("TITLE") != "$TITLE")
        fuzz::NoteParsed();
    tables.GetLocalizedString("WARNING");
    tables.GetLocalizedString("TITLE", "named");
    return 0;
}
