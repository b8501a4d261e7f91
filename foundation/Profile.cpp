/*
 * Writes and reads the values of a save profile and checks the CRC-32 that closes it. Numbers,
 * string lengths and the trailer share the same four-byte helpers, which use shifts so that the
 * byte order does not depend on the machine. A failed read does not move the stream back, whereas
 * testCheckSum() restores the position it found.
 */
#include "foundation/Profile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ph {
namespace {

void putU32(unsigned char* out, uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t getU32(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

bool writeU32(IOutputStream* stream, uint32_t v)
{
    unsigned char bytes[4];
    putU32(bytes, v);
    return stream->write(bytes, 4) == 4;
}

bool readU32(IInputStream* stream, uint32_t& v)
{
    unsigned char bytes[4];
    if (stream->read(bytes, 4) != 4)
        return false;
    v = getU32(bytes);
    return true;
}

}  // namespace

uint32_t computeCrc32(uint32_t length, const void* bytes)
{
    if (!bytes)
        return 0;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef*>(bytes), length));
}

bool writeNumber(IOutputStream* stream, float value)
{
    uint32_t bits;
    // Copies the bit pattern, so the value is stored exactly instead of being converted to an
    // integer.
    std::memcpy(&bits, &value, 4);
    return writeU32(stream, bits);
}

float readNumber(IInputStream* stream)
{
    uint32_t bits;
    // A short read looks the same to the caller as a stored 0.
    if (!readU32(stream, bits))
        return 0.0f;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool writeString(IOutputStream* stream, const ph::string& text)
{
    // Text holding "ab", a zero byte and "cd" is written as length 2 and "ab".
    size_t n = text.find('\0');
    if (n == ph::string::npos)
        n = text.size();
    if (n > UINT32_MAX)
        return false;
    if (!writeU32(stream, static_cast<uint32_t>(n)))
        return false;
    return n == 0 || stream->write(text.data(), static_cast<uint32_t>(n)) == n;
}

uint32_t bytesLeft(IInputStream* stream)
{
    const uint32_t size = stream->size();
    const uint32_t pos = stream->tell();
    // A position at or past the end gives 0; the plain unsigned difference would wrap to a huge
    // count.
    return pos < size ? size - pos : 0;
}

bool readString(IInputStream* stream, ph::string& out, std::string* problem)
{
    // Taken before the length is read, so the message points at the start of the record.
    const uint32_t at = stream->tell();
    const auto fail = [&](const std::string& why) {
        if (problem)
            *problem = "a string at byte " + std::to_string(at) + " " + why;
        return false;
    };
    // Measured first, since a failed read may already have used up some of these bytes.
    const uint32_t leftForLength = bytesLeft(stream);
    uint32_t n;
    if (!readU32(stream, n))
        return fail("needs 4 bytes for its length, " + std::to_string(std::min(leftForLength, 4u)) + " are left");
    const uint32_t left = bytesLeft(stream);
    if (n > left)
        return fail("claims " + std::to_string(n) + " bytes, " + std::to_string(left) + " are left");
    ph::string body(n, '\0');
    if (n && stream->read(&body[0], n) != n)
        return fail("is cut short");
    // Only the result is cut at a zero byte; the stream has passed all n bytes, so the next record
    // still starts in the right place.
    size_t zero = body.find('\0');
    if (zero != ph::string::npos)
        body.resize(zero);
    out.swap(body);
    return true;
}

bool writePair(IOutputStream* stream, const ph::string& name, float value)
{
    return writeString(stream, name) && writeNumber(stream, value);
}

bool IInputStream::testCheckSum()
{
    uint32_t total = size();
    if (total < 4)
        return false;
    const char* bytes = data();
    if (!bytes)
        return false;
    // The trailer is left out of its own sum. With a total of 4 the payload is empty and its CRC
    // is 0.
    uint32_t computed = computeCrc32(total - 4, bytes);
    uint32_t saved = tell();
    uint32_t stored = 0;
    bool complete = seek(total - 4) && readU32(this, stored);
    // Restored whether or not the trailer could be read, so the check can run before or between
    // other reads.
    seek(saved);
    return complete && stored == computed;
}

}  // namespace ph
