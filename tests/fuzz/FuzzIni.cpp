#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "system/services/ini/IniFile.h"

// Reads the game's own settings from the input as its ini file, then replaces
// one value and adds a key, which rewrites the file around every other line.
int FuzzIni(const uint8_t* data, size_t size)
{
    svc::IniFile ini(fuzz::WriteScratchFile(fuzz::input::kIni, data, size));
    if (ini.getString("SYSTEM", "Language", "") != "")
        fuzz::NoteParsed();
    ini.getInt("SYSTEM", "Windowed", -1);
    ini.getFloat("SYSTEM", "Volume", -1.0f);
    ini.getString("Desktop", "Wallpaper", "default");
    ini.setString("SYSTEM", "Language", "EN");
    ini.setFloat("Fuzz", "Added", 0.5f);
    ini.getString("SYSTEM", "Language", "");
    return 0;
}
