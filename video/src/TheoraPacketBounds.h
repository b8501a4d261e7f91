// Video playback library: the size of each packet of a movie's streams,
// measured from the pages before libogg joins them.
#pragma once
#include "foundation/OggPages.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <string>

// libogg holds a packet whole, however many pages it runs on, before the
// decoder sees it: a comment header of one 100 MiB comment, or a frame packet
// running on for 120 MiB of pages, was all held. Each page of the Theora and
// Vorbis streams comes through here first. Header packets and the packets of
// the sound are held within kMaxMediaPacketBytes; a frame's packet within
// what a frame of the movie's size can take (kMoviePacketBytesPerPixel).
// Owns nothing but the counts.
class TheoraPacketBounds
{
public:
    TheoraPacketBounds();

    /// The frame's size, once the identification header told it.
    void setFramePixels(int64_t pixels);
    /// Counts a page already handed to its stream (a first page); false when
    /// a packet on it is beyond its limit.
    bool admit(const ogg_page& page, bool video);
    /// Hands the page to the stream when every packet on it is within its
    /// limit; false, with the page left out, when one is not.
    bool pageIn(ogg_stream_state& stream, ogg_page& page, bool video);
    /// The stream was reset (ogg_stream_reset): no packet in progress.
    void reset(bool video);
    /// Which stream's packet was beyond which limit.
    const std::string& problem() const { return mProblem; }

private:
    ph::OggPacketSizes mVideo;
    ph::OggPacketSizes mAudio;
    std::string mProblem;
};
