#pragma once
#include "foundation/Streams.h"
#include "foundation/String.h"

#include <cstdint>
#include <string>

namespace ph {

// Save-profile records: untagged, little-endian, read back in the order written.
//   number: 4-byte IEEE float
//   string: u32 length n (up to the first zero byte), then n bytes
//   pair:   string, then number
// A profile written with the trailer flag ends with the CRC-32 of all earlier bytes
// (see IInputStream::testCheckSum and FileWriter::setTrailer).

// The IEEE 802.3 CRC-32 (zlib's): 0 for a null pointer or no bytes.
uint32_t computeCrc32(uint32_t length, const void* bytes);

// True when all 4 bytes were written.
bool writeNumber(IOutputStream* stream, float value);
// 0 when fewer than 4 bytes remain.
float readNumber(IInputStream* stream);

// True when the length and all n bytes were written.
bool writeString(IOutputStream* stream, const ph::string& text);
// Bytes from the stream's position to its end.
uint32_t bytesLeft(IInputStream* stream);

// False when the length is incomplete, larger than what is left in the stream, or
// the body is short; `out` is then unchanged and `problem`, when given, says
// which ("a string at byte 9 claims 4294967280 bytes, 2 are left"). Nothing is
// allocated for a length that the stream cannot hold.
bool readString(IInputStream* stream, ph::string& out, std::string* problem = nullptr);

// The name and, only when it was written completely, the value.
bool writePair(IOutputStream* stream, const ph::string& name, float value);

}  // namespace ph
