#pragma once
// The fuzz targets: each hands one input to one parser of files the game reads,
// through the entry point the engine itself uses. A target returns 0, writes
// only into the scratch folder (FuzzSupport.h) and keeps nothing between inputs.
#include <cstddef>
#include <cstdint>

int FuzzCommandLine(const uint8_t* data, size_t size);
int FuzzIni(const uint8_t* data, size_t size);
int FuzzStringTable(const uint8_t* data, size_t size);
int FuzzXmlTexts(const uint8_t* data, size_t size);
int FuzzFont(const uint8_t* data, size_t size);
int FuzzParticle(const uint8_t* data, size_t size);
int FuzzProfile(const uint8_t* data, size_t size);
int FuzzPicture(const uint8_t* data, size_t size);
int FuzzZipPack(const uint8_t* data, size_t size);
int FuzzSound(const uint8_t* data, size_t size);
int FuzzTheora(const uint8_t* data, size_t size);
int FuzzPathLookup(const uint8_t* data, size_t size);

namespace fuzz {

// The file each target writes its input to, relative to the scratch folder: a
// refusal logged for the input names it.
namespace input {
constexpr const char kIni[] = "app.ini";
constexpr const char kStringTable[] = "strings.txt";
constexpr const char kXmlTexts[] = "texts.xml";
constexpr const char kFont[] = "fonts/font.fnt";
constexpr const char kParticle[] = "effect.psi";
constexpr const char kProfile[] = "profile.sav";
// Found by probing the name "pictures/picture" and merged with its alpha partner.
constexpr const char kPicture[] = "pictures/picture.rgb.jpg";
constexpr const char kZipPack[] = "pack.zip";
constexpr const char kSound[] = "sound.ogg";
constexpr const char kTheora[] = "movie.ogv";
}  // namespace input

}  // namespace fuzz
