#pragma once
// What a sound file asks of its decoder before the decoder reads it. libsndfile
// reads whole, into memory it allocates, pieces whose size the file states:
// an MP3's leading ID3v2 tags (libmpg123), a FLAC's metadata blocks (libFLAC),
// an Ogg stream's packets (libogg, then libvorbis or libopus: a Vorbis comment
// header of 4,000,000 empty comments costs 185 MB), a CAF's ALAC packet
// table; and libvorbis allocates for the codebooks a setup header declares.
// These are checked first, from the headers alone. An Ogg file is also cut to
// the stream libsndfile plays: after the first stream's last page (a chained
// stream, other data) libsndfile finds no length, and with it the file would
// claim to be endless.
#include <cstdint>
#include <string>

namespace snd {

struct SoundFileLayout {
    std::string problem;    // why the file is refused; empty when it is not
    uint64_t playable = 0;  // the bytes to show the decoder, from the start
    std::string rest;       // what the bytes after `playable` are, when there are any
};

// Reads the headers of the regular file open as `fd`, of `size` bytes, with
// positioned reads (the descriptor's offset is left alone).
SoundFileLayout checkSoundFile(int fd, uint64_t size);

}  // namespace snd
