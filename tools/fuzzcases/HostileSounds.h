#pragma once
// Sound files built to make the sound decoder (libsndfile and the libraries
// under it) close a descriptor it was never given, hold hundreds of megabytes
// of headers, or claim an endless length: encoded with libsndfile, then
// altered page by page (Ogg) or block by block (FLAC, ID3v2, WAV).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test {

// A tone encoded by libsndfile in the given SF_FORMAT_* major and minor format.
std::string EncodedSound(int format, int rate, int channels, int64_t frames);
std::string OggVorbis(int rate, int channels, int64_t frames);

// The Ogg pages of a file, each whole (header and body); bytes after the last
// whole page are left out.
std::vector<std::string> OggPageList(const std::string& ogg);

// The Ogg Vorbis sound with its comment header replaced by one of `comments`
// comments of `length` bytes each (the packet takes 4 + length a comment).
std::string WithVorbisComments(const std::string& ogg, uint32_t comments, uint32_t length);
// With its setup header replaced by one of `books` ordered codebooks of
// `entries` entries each, all of one length: a few bytes a book. Behind a
// decoy, the pages of the old setup header come first with wrong check sums
// (libogg passes over them), then the new one's under the same page numbers.
std::string WithVorbisCodebooks(const std::string& ogg, int books, uint32_t entries, bool behindDecoy = false);
// With a packet of `bytes` zero bytes between its headers and its sound.
std::string WithDataPacket(const std::string& ogg, size_t bytes);
// With its last page's granule position replaced.
std::string WithLastGranule(const std::string& ogg, int64_t granule);
// Every page of the stream given the serial number.
std::string WithSerial(const std::string& ogg, uint32_t serial);

// A 16-bit PCM WAV of `frames` silent mono frames whose header states `rate`.
std::string WavOfRate(int rate, int frames);
// A FLAC sound with a metadata block of `type` and `bytes` after its stream info.
std::string FlacWithBlock(int type, size_t bytes);
// An MP3 sound after an ID3v2 tag of `bytes` in all (one text frame).
std::string Mp3AfterTag(size_t bytes);
// An ALAC sound in CAF whose packet table lists `packets` more packets of one
// byte each.
std::string AlacWithPacketTable(size_t packets);

// A sound file of the kinds above, as a test or the fuzz corpus writes it.
struct HostileSoundFile {
    std::string file;  // its name
    std::string what;
    std::function<std::string()> bytes;  // built when called
    std::string logged;  // part of the warning or error line the engine writes; empty when it loads silently
    bool loads;          // whether it loads as a buffered sound after all (within the limits)
};

// One file for each way a sound file got past the engine.
const std::vector<HostileSoundFile>& HostileSoundFiles();

}  // namespace test
