#pragma once
// The checks of each format the decoder reads; PictureCheck.cpp lists them in
// the order the decoder tests formats.
#include "system/picture/PictureCheck.h"

#include <cstdint>
#include <string>

namespace picture {

struct FormatChecks {
    Format format;
    // The decoder's own test: true when it takes the bytes for this format.
    bool (*matches)(const uint8_t* bytes, size_t size);
    Header (*header)(const uint8_t* bytes, size_t size);
    Verdict (*check)(const uint8_t* bytes, size_t size, const Header& header);
};

extern const FormatChecks kPngChecks;
extern const FormatChecks kBmpChecks;
extern const FormatChecks kGifChecks;
extern const FormatChecks kPsdChecks;
extern const FormatChecks kPicChecks;
extern const FormatChecks kJpegChecks;
extern const FormatChecks kPnmChecks;
extern const FormatChecks kHdrChecks;
extern const FormatChecks kTgaChecks;

// "the file ends before its picture: its pixel data needs N bytes, M are there"
std::string EndsEarly(uint64_t needed, uint64_t present);

inline Header MakeHeader(Format format, int64_t width, int64_t height, std::string problem = std::string())
{
    Header header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.problem = std::move(problem);
    return header;
}

// A verdict that lets the decoder run, holding `decodeBytes` at once.
inline Verdict Decodable(uint64_t decodeBytes)
{
    Verdict v;
    v.decodeBytes = decodeBytes;
    return v;
}

inline Verdict Refused(std::string problem)
{
    Verdict v;
    v.problem = std::move(problem);
    return v;
}

}  // namespace picture
