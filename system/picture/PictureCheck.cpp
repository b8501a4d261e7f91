/*
 * Dispatches a picture's bytes to the checks of one format, through a table of function pointers
 * walked in order. ReadHeader picks the entry by looking at the bytes; CheckDecoding finds it
 * again from the format kept in the Header, so it needs the Header that ReadHeader gave for the
 * same bytes.
 */
#include "system/picture/PictureCheck.h"

#include "system/picture/Formats.h"

namespace picture {
namespace {

// The decoder's order: formats with a distinct signature first, then those a
// byte or two could match, the targa last (it has no signature at all).
const FormatChecks* const kOrder[] = {&kPngChecks, &kBmpChecks, &kGifChecks, &kPsdChecks, &kPicChecks,
                                      &kJpegChecks, &kPnmChecks, &kHdrChecks, &kTgaChecks};

const FormatChecks* ChecksOf(Format format)
{
    for (const FormatChecks* checks : kOrder)
        if (checks->format == format)
            return checks;
    return nullptr;
}

}  // namespace

// Takes byte counts: a 2 x 2 P6 picture with 10 bytes after its header gives needed 12, present
// 10.
std::string EndsEarly(uint64_t needed, uint64_t present)
{
    return "the file ends before its picture: its pixel data needs " + std::to_string(needed) + " bytes, " +
           std::to_string(present) + " are there";
}

Header ReadHeader(const uint8_t* bytes, size_t size)
{
    // The first match is final: a problem in its header is returned, and no later format is tried.
    for (const FormatChecks* checks : kOrder)
        if (checks->matches(bytes, size))
            return checks->header(bytes, size);
    Header none;
    // The format stays kNone and the size 0 x 0.
    none.problem = "unknown image type";
    return none;
}

Verdict CheckDecoding(const uint8_t* bytes, size_t size, const Header& header)
{
    const FormatChecks* checks = ChecksOf(header.format);
    // Reached for kNone, which a caller passes on if it ignores the header's problem.
    if (!checks)
        return Refused("unknown image type");
    return checks->check(bytes, size, header);
}

const char* FormatName(Format format)
{
    switch (format) {
    case Format::kPng: return "PNG";
    case Format::kBmp: return "BMP";
    case Format::kGif: return "GIF";
    case Format::kPsd: return "PSD";
    case Format::kPic: return "PIC";
    case Format::kJpeg: return "JPEG";
    case Format::kPnm: return "PNM";
    case Format::kHdr: return "Radiance HDR";
    case Format::kTga: return "TGA";
    // Listed without a default, so compilers can warn when a new format lacks a name.
    case Format::kNone: break;
    }
    return "unknown";
}

}  // namespace picture
