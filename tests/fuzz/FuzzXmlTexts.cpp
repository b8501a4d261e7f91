#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "system/services/localization/StringTables.h"

// The input as the "Texts" document, looked up in two languages; each id is
// asked twice so that the cached answer is read back too.
int FuzzXmlTexts(const uint8_t* data, size_t size)
{
    fuzz::WriteScratchFile(fuzz::input::kXmlTexts, data, size);
    StringTables tables;
    tables.SetTextXml(fuzz::input::kXmlTexts);
    if (tables.GetStringFromXml("TITLE") == "Veylmoor")
        fuzz::NoteParsed();
    for (const char* language : {"EN", "DE"}) {
        tables.SetLanguage(language);
        for (const char* id : {"TITLE", "MENU_PLAY", ""}) {
            tables.GetStringFromXml(id);
            tables.GetStringFromXml(id);
        }
    }
    return 0;
}
