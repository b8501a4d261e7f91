// Video playback library: packet sizes of a movie's streams.
#include "video/src/TheoraPacketBounds.h"

#include "foundation/InputLimits.h"

namespace {

uint64_t framePacketLimit(int64_t pixels)
{
    return uint64_t(pixels) * limits::kMoviePacketBytesPerPixel + limits::kMoviePacketExtraBytes;
}

}  // namespace

TheoraPacketBounds::TheoraPacketBounds()
    : mVideo(limits::kMaxMediaPacketBytes, framePacketLimit(limits::kMaxMoviePixels)),
      mAudio(limits::kMaxMediaPacketBytes, limits::kMaxMediaPacketBytes)
{
}

void TheoraPacketBounds::setFramePixels(int64_t pixels)
{
    mVideo.setDataLimit(framePacketLimit(pixels));
}

bool TheoraPacketBounds::admit(const ogg_page& page, bool video)
{
    ph::OggPageHeader header;
    if (!ph::parseOggPageHeader(page.header, size_t(page.header_len), header))
        return true;  // libogg refuses it itself
    ph::OggPacketSizes& packets = video ? mVideo : mAudio;
    if (packets.admit(header))
        return true;
    mProblem = std::string(video ? "Theora " : "Vorbis ") + packets.problem();
    return false;
}

bool TheoraPacketBounds::pageIn(ogg_stream_state& stream, ogg_page& page, bool video)
{
    // A page of another stream is libogg's to refuse, and none of this one's.
    if (ogg_page_serialno(&page) == stream.serialno && !admit(page, video))
        return false;
    ogg_stream_pagein(&stream, &page);
    return true;
}

void TheoraPacketBounds::reset(bool video)
{
    (video ? mVideo : mAudio).reset();
}
