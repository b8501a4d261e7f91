#pragma once
// What libvorbis allocates for the codebooks of a Vorbis setup header, told
// from the header alone. A codebook states its number of entries in 24 bits,
// and an "ordered" one lists their lengths in a few bits whatever the number:
// a 10 KB sound whose setup held 16 books of 8 million entries cost 130 MB and
// 1.6 s before libvorbis refused it (and 256 such books would cost 2 GB).
#include <cstddef>
#include <cstdint>

namespace ph {

// The bytes libvorbis would hold for the codebooks of this setup header
// packet ("\x05vorbis" and the books): a length a book entry and the decoding
// tables built from it (10 bytes), and 4 bytes a value of a book's vector
// lookup, counted as far as libvorbis would read before refusing the header.
// 0 for a packet that is no Vorbis setup header.
uint64_t vorbisCodebookBytes(const uint8_t* packet, size_t size);

}  // namespace ph
