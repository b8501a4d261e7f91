// Video playback library: the Ogg/Theora clip (and its optional Vorbis audio).
#pragma once
#include "video/src/TheoraAudioInterface.h"
#include "video/src/TheoraPacketBounds.h"
#include "video/src/TheoraVideoClip.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

// Decodes an Ogg file with a Theora stream into the clip's frame queue:
// owns the libogg, libtheora and libvorbis states. Runs on a worker under the
// clip's access lock, except openStream and the first decode.
class TheoraVideoClip_Theora : public TheoraVideoClip, public TheoraAudioPacketQueue
{
public:
    TheoraVideoClip_Theora(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int nPrecachedFrames,
                           bool usePower2Stride);
    ~TheoraVideoClip_Theora() override;

    std::string getDecoderName() override { return "Theora"; }

    void performPendingSeek() override;
    bool readStreamData() override;
    float decodeAudioPackets() override;
    /// Takes the source, reads the headers, sizes and duration; throws on bad headers.
    void openStream(TheoraDataSource* stream) override;
    void rewindStream() override;
    bool decodeNextFrame() override;
    void flushDecodedAudio() override;

    /// True when the file carried a Theora stream that could be opened.
    bool hasVideoStream() const { return mTheoraDecoder != nullptr; }

private:
    void readTheoraVorbisHeaders();
    long seekPage(long targetFrame, bool returnKeyFrame);
    void resetDecoder();
    /// Reads up to nBytes of the source into the synchroniser; returns the
    /// count, 0 at the end of the file or of its Ogg data.
    int feedSync(int nBytes);
    /// The next page out of the synchroniser, as ogg_sync_pageout.
    int pageOut();
    /// Empties the synchroniser before reading from another place.
    void resetSync();
    /// Warns, once, that the file holds data without Ogg pages.
    void reportDataWithoutPages();
    /// Hands the page to the Theora or Vorbis stream within the packet
    /// bounds; false past them, and the rest of the file is not read.
    bool pageIn(ogg_stream_state& stream, bool video);
    /// The error line, once, for a packet beyond its bound while playing.
    void reportRefusedPacket();
    /// The next video packet, reading more of the stream as needed; false
    /// when the stream has no more.
    bool nextTheoraPacket(ogg_packet& packet);

    ogg_sync_state mOggSyncState;
    ogg_page mOggPage;
    ogg_stream_state mVorbisStreamState;
    ogg_stream_state mTheoraStreamState;
    th_info mTheoraInfo;
    th_comment mTheoraComment;
    th_setup_info* mTheoraSetup = nullptr;
    th_dec_ctx* mTheoraDecoder = nullptr;
    vorbis_info mVorbisInfo;
    vorbis_dsp_state mVorbisDSPState;
    vorbis_block mVorbisBlock;
    vorbis_comment mVorbisComment;
    int mTheoraStreams = 0;
    int mVorbisStreams = 0;
    int mReadAudioSamples = 0;
    unsigned long mLastDecodedFrameNumber = 0;
    bool mVorbisSynthesis = false;
    // Bytes fed since the synchroniser last gave a page, and whether data
    // without pages was reported.
    unsigned long mBytesWithoutPage = 0;
    bool mReportedDataWithoutPages = false;
    TheoraPacketBounds mPacketBounds;
    // A packet beyond its bound ends reading; it is reported once.
    bool mPacketRefused = false;
    bool mReportedPacketRefused = false;
};
