#pragma once
// What one game file may ask of the engine. Every file is untrusted (mods,
// downloaded saves): a size declared inside a file is checked against these
// before anything is allocated, and a file beyond them is refused with an
// error line naming it and the reason; the game then goes on as it does for a
// missing file. Each limit is named here and nowhere else.
#include <cstdint>
#include <string>

namespace limits {

// Any file or pack entry read whole into memory (pictures, particle records,
// scripts, profiles, resources).
constexpr uint64_t kMaxWholeFileBytes = uint64_t(64) << 20;

// Texts parsed into a tree or table (font descriptors, XML text tables,
// string tables) are read whole; a font of 36,000 glyphs is still below it.
constexpr uint64_t kMaxTextFileBytes = uint64_t(4) << 20;

// What parsing one XML text may hold: pugixml's copy of the text with its
// nodes (64 bytes an element or a run of text) and attributes (40 bytes). Real
// texts take 3 to 6 times their size (a 4 MiB font of 36,000 glyphs, 20 MiB),
// a text of tiny elements 25 times; its parse stops here with an error line. A
// text at both limits costs 4 + 32 MiB while it is parsed, 32 MiB once loaded.
constexpr uint64_t kMaxXmlTreeBytes = uint64_t(32) << 20;

// What the entries of one string table may hold: each its name and value
// beyond 15 bytes, and 112 bytes of bookkeeping. A real table of 4 MiB takes
// about 12 MiB; one of tiny keys would take 25 times its size, and its load
// stops here with an error line, keeping the entries before it. A table at both
// limits costs 4 + 16 MiB while it loads (0.2 s), 16 MiB once loaded.
constexpr uint64_t kMaxStringTableBytes = uint64_t(16) << 20;

// Save profiles. A script keeps what it reads: the demo's profile.lua, reading
// a save at this limit made of the smallest distinct names (8 bytes a record),
// holds 262,000 Lua strings and table slots, 20 MiB with the save's own copy,
// and takes 0.3 s; one string of the whole size costs three copies, 6 MiB.
// Real saves take kilobytes.
constexpr uint64_t kMaxProfileBytes = uint64_t(2) << 20;

// Ini files, read again on every access.
constexpr uint64_t kMaxIniBytes = uint64_t(1) << 20;

// Recorded input (VEYLMOOR_INPUT), read whole at the start. Each record is
// kept as 64 bytes, and a line of 8 bytes ("1 key 1") makes two: a file at the
// limit made of such lines keeps 16 MiB of records and holds 20 MiB while it
// is read (measured). Ten minutes of a pointer moving every frame take 600 KiB.
constexpr uint64_t kMaxInputReplayBytes = uint64_t(1) << 20;

// Pictures. A side beyond this (or beyond the device's own maximum texture
// size) cannot be drawn. A picture of the budget's pixels is kept as 64 MiB of
// B,G,R,A, and the driver holds its own 64 MiB texture (85 MiB with mipmaps):
// 128 MiB once it is drawn, more than any picture a 1280x720 game shows.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;

// What decoding one picture may hold at once, its result included (the file
// itself, up to kMaxWholeFileBytes, is held beside it): nine bytes a pixel of
// the budget and 1 MiB for rows and tables. At 4096 x 4096 an 8-bit PNG holds
// 128 MiB (its inflated rows and its pixels), a baseline JPEG 88 to 128 MiB, a
// progressive 4:2:0 JPEG 136 MiB, a GIF 144 MiB, BMP, TGA, PSD and PIC files
// 64 to 112 MiB. Pictures the decoder holds at 16 or 32 bits a channel before
// making 8-bit pixels (16-bit PNG: 16 bytes a pixel; Radiance HDR: 20),
// interlaced PNGs (up to 14) and progressive JPEGs of full-size colour (13)
// are read up to fewer pixels, so none holds more than this.
constexpr uint64_t kMaxPictureDecodeBytes = uint64_t(145) << 20;

// Work of the picture decoder beyond its pixels. Each scan of a progressive
// JPEG walks the whole picture again: 64 scans cost at most some 0.4 s more
// than one at 4096 x 4096; real encoders write 10 to 20. A sequential JPEG is
// decoded whole by each scan, so it may have one a component. Each table definition is rebuilt (some 3 us). Each deflate block
// of a PNG rebuilds the decoder's Huffman tables (1.5 us): a picture may have
// 64 blocks, one more per KiB of its inflated rows and two more per row
// (encoders that flush each row), at most 0.4 s of tables at 4096 x 4096.
constexpr int kMaxJpegScans = 64;
constexpr int kMaxJpegTables = 256;
constexpr uint64_t kMaxDeflateBlocks = 64;
constexpr uint64_t kDeflateBytesPerBlock = 1024;
constexpr uint64_t kDeflateBlocksPerRow = 2;

// Font descriptors: page images, each within the picture limits, and all of a
// font's pages together within the picture budget's pixels (a font's pages
// cost what one picture at the budget costs).
constexpr int kMaxFontPages = 16;
constexpr int64_t kMaxFontPixels = kMaxPicturePixels;

// Movie frames: 1080p. A playing movie holds 60 bytes for each pixel of its
// frame: the decoder's three reference frames and its tables 12, the player's
// ten converted B,G,R,A frames 40, the video texture's copy and the driver's
// 8. At the limit that is 125 MB (and up to 21 MB more of address space, as
// the converted frames are aligned to huge pages). The file itself is read as
// the movie plays, whatever its size.
constexpr int64_t kMaxMoviePixels = int64_t(1920) * 1088;
constexpr int64_t kMovieBytesPerPixel = 60;

// Buffered sounds are decoded whole into 16-bit samples, straight into the
// output's buffers: 16 Mi samples are 32 MiB, over three minutes of stereo at
// 44.1 kHz, and decode in 0.05 s (FLAC silence) to 0.7 s (Opus). While it is
// decoded a sound also holds a 1 MiB block and its decoder's state, up to
// 2 MiB for FLAC's largest blocks. Longer sounds are streamed.
constexpr int64_t kMaxBufferedSoundSamples = int64_t(1) << 24;

// Particle records: the ranges real effects use. Values outside are clamped
// (non-finite ones become the lower end), so a damaged record still plays.
namespace particle {
constexpr int32_t kMaxEmission = 1000;       // particles a second; at most 500 live at once
constexpr float kMaxLifetime = 3600.0f;      // seconds of emission; -1 is endless
constexpr float kMaxParticleLife = 10.0f;    // seconds
constexpr float kMaxAngle = 6.2831853f;      // direction and spread, radians
constexpr float kMaxSpeed = 1000.0f;         // pixels a second
constexpr float kMaxAcceleration = 1000.0f;  // gravity, radial, tangential: pixels a second squared
constexpr float kMaxSize = 8.0f;             // times the sprite's size
constexpr float kMaxSpin = 50.0f;            // radians a second
}  // namespace particle

// What one particle effect may draw in one frame, in pixels (the sum of its
// particles' quad areas): the 1280x720 screen covered once, some 8 ms of a
// software rasterizer. Real effects stay far below (the demo's sparks cover
// 30,000); particles beyond it are not drawn that frame.
constexpr double kMaxParticlePixelsPerFrame = 1280.0 * 720;

// The reason text of a refusal by size: "N bytes, beyond the limit of M".
inline std::string beyondLimit(uint64_t size, uint64_t limit, const char* unit = "bytes")
{
    return std::to_string(size) + " " + unit + ", beyond the limit of " + std::to_string(limit);
}

}  // namespace limits
