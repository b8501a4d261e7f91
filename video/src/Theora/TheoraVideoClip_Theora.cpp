// Video playback library: Ogg/Theora opening, decoding, looping and seeking.
#include "video/src/Theora/TheoraVideoClip_Theora.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraMutex.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Turns an Ogg file into decoded pictures and sound for the base clip. openStream reads the codec
// headers, counts the frames from the file's tail and rewinds; after that decodeNextFrame fills
// one queued picture per call, and performPendingSeek moves the whole pipeline elsewhere. Packets
// are pulled on demand: nextTheoraPacket asks readStreamData, which reads bytes with feedSync,
// cuts pages with pageOut and sorts them by serial number into the video and sound streams. These
// paths share one file position and one Ogg sync buffer, so a jump in the file goes together with
// resetSync. Sound packets are queued under mAudioMutex, while mRequests and mWork tie the
// decoding to the latest seek or restart request.
const int kReadSize = 4096;

// An Ogg page is at most 65,307 bytes: after this much data without a page
// there is none to come, and reading goes no further. A movie followed by
// hundreds of megabytes of something else then ends where its pages do.
const unsigned long kMaxBytesWithoutPage = 65536 + kReadSize;

// Why the header's sizes cannot be played; empty when they can. Checked before
// the decoder allocates its frames.
std::string sizeProblem(const th_info& info)
{
    const std::string frame = std::to_string(info.frame_width) + " x " + std::to_string(info.frame_height);
    if (info.frame_width == 0 || info.frame_height == 0)
        return "empty frame " + frame;
    // Widened before multiplying: in 32 bits a frame of 65536 x 65536 would wrap to 0 pixels and
    // pass the limit.
    const uint64_t pixels = uint64_t(info.frame_width) * info.frame_height;
    if (pixels > uint64_t(limits::kMaxMoviePixels))
        return "frame " + frame + " is " + limits::beyondLimit(pixels, limits::kMaxMoviePixels, "pixels");
    // The sums are 64-bit too, so a huge offset cannot wrap back into the frame. With a frame 640
    // wide and pic_x 16, a picture of 624 fits exactly and one of 625 is refused.
    if (uint64_t(info.pic_x) + info.pic_width > info.frame_width ||
        uint64_t(info.pic_y) + info.pic_height > info.frame_height || info.pic_width == 0 || info.pic_height == 0)
        return "picture " + std::to_string(info.pic_width) + " x " + std::to_string(info.pic_height) +
               " does not lie in the frame " + frame;
    return std::string();
}

}  // namespace

TheoraVideoClip_Theora::TheoraVideoClip_Theora(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                               int nPrecachedFrames, bool usePower2Stride)
    : TheoraVideoClip(dataSource, outputMode, nPrecachedFrames, usePower2Stride)
{
    // The two stream states are only zeroed here. They get their contents when
    // readTheoraVorbisHeaders finds a matching stream, and mTheoraStreams and mVorbisStreams
    // record that for the destructor.
    std::memset(&mOggPage, 0, sizeof(mOggPage));
    std::memset(&mVorbisStreamState, 0, sizeof(mVorbisStreamState));
    std::memset(&mTheoraStreamState, 0, sizeof(mTheoraStreamState));
    ogg_sync_init(&mOggSyncState);
    th_info_init(&mTheoraInfo);
    th_comment_init(&mTheoraComment);
    vorbis_info_init(&mVorbisInfo);
    vorbis_comment_init(&mVorbisComment);
}

TheoraVideoClip_Theora::~TheoraVideoClip_Theora()
{
    if (mTheoraDecoder)
        th_decode_free(mTheoraDecoder);
    if (mTheoraSetup)
        th_setup_free(mTheoraSetup);
    // The block and the synthesis state exist only once openStream has set them up. They go before
    // mVorbisInfo, which the synthesis state refers to.
    if (mVorbisSynthesis) {
        vorbis_block_clear(&mVorbisBlock);
        vorbis_dsp_clear(&mVorbisDSPState);
    }
    if (mTheoraStreams)
        ogg_stream_clear(&mTheoraStreamState);
    th_comment_clear(&mTheoraComment);
    th_info_clear(&mTheoraInfo);
    if (mVorbisStreams)
        ogg_stream_clear(&mVorbisStreamState);
    vorbis_comment_clear(&mVorbisComment);
    vorbis_info_clear(&mVorbisInfo);
    ogg_sync_clear(&mOggSyncState);
}

// Appends up to nBytes from the file to the sync buffer and returns how many came. Callers take 0
// as the end of the data, whether the file ended, the read failed, no buffer was to be had or the
// limit without a page was reached. The limit is 65,536 + 4,096 = 69,632 bytes, so after 17 full
// reads of 4,096 without a page the next is refused.
int TheoraVideoClip_Theora::feedSync(int nBytes)
{
    if (mBytesWithoutPage >= kMaxBytesWithoutPage) {
        reportDataWithoutPages();
        return 0;
    }
    char* buffer = ogg_sync_buffer(&mOggSyncState, nBytes);
    if (!buffer)
        return 0;
    int count = mStream->read(buffer, nBytes);
    if (count < 0)
        count = 0;
    ogg_sync_wrote(&mOggSyncState, count);
    mBytesWithoutPage += static_cast<unsigned long>(count);
    return count;
}

// The flag keeps this to one log line, since looping and seeking can run into the same stretch of
// data again.
void TheoraVideoClip_Theora::reportDataWithoutPages()
{
    if (mReportedDataWithoutPages)
        return;
    mReportedDataWithoutPages = true;
    PH_LOG(1) << "Movie " << mName << ": no Ogg page in the " << mBytesWithoutPage << " bytes before byte "
              << mStream->tell() << "; the rest of the file is not read";
}

// Passes on libogg's result: above 0 a page is in mOggPage, 0 means more bytes are needed, below 0
// bytes were skipped to find a page start. Only a real page restarts the count of bytes without
// one, so skipped data keeps adding to it.
int TheoraVideoClip_Theora::pageOut()
{
    const int result = ogg_sync_pageout(&mOggSyncState, &mOggPage);
    if (result > 0)
        mBytesWithoutPage = 0;
    return result;
}

// Drops the bytes still buffered. Without this after a jump in the file, the tail of the old place
// and the start of the new one would be joined into one broken page.
void TheoraVideoClip_Theora::resetSync()
{
    ogg_sync_reset(&mOggSyncState);
    mBytesWithoutPage = 0;
}

void TheoraVideoClip_Theora::readTheoraVorbisHeaders()
{
    TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr();
    // Without an audio factory the Vorbis stream is not taken up: mVorbisStreams stays 0, and the
    // later sound steps are skipped with it.
    bool audioWanted = manager && manager->getAudioInterfaceFactory();
    ogg_packet packet;

    // The beginning-of-stream pages name the streams.
    bool headerPagesDone = false;
    while (!headerPagesDone) {
        if (feedSync(kReadSize) == 0)
            break;
        int result;
        while ((result = pageOut()) != 0) {
            if (result < 0)
                continue;
            // Ogg puts the beginning pages of its streams before other pages, so the first page
            // without that mark ends the search. It already carries data and must not be lost; it
            // can be offered to both streams because libogg refuses a page whose serial number is
            // not the stream's own.
            if (!ogg_page_bos(&mOggPage)) {
                if (mTheoraStreams)
                    ogg_stream_pagein(&mTheoraStreamState, &mOggPage);
                if (mVorbisStreams)
                    ogg_stream_pagein(&mVorbisStreamState, &mOggPage);
                headerPagesDone = true;
                break;
            }
            ogg_stream_state test;
            // The codec is not known yet, so the page goes into a trial stream of its own serial
            // number, and its first packet is tried as a Theora header, then as a Vorbis one. The
            // first stream of each kind wins.
            ogg_stream_init(&test, ogg_page_serialno(&mOggPage));
            ogg_stream_pagein(&test, &mOggPage);
            bool used = false;
            if (ogg_stream_packetout(&test, &packet) > 0) {
                if (!mTheoraStreams &&
                    th_decode_headerin(&mTheoraInfo, &mTheoraComment, &mTheoraSetup, &packet) > 0) {
                    // The copy takes over the buffers that test points to. From here the member
                    // owns them, and test must not be cleared.
                    std::memcpy(&mTheoraStreamState, &test, sizeof(test));
                    mTheoraStreams = 1;
                    used = true;
                } else if (audioWanted && !mVorbisStreams &&
                           vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) >= 0) {
                    std::memcpy(&mVorbisStreamState, &test, sizeof(test));
                    mVorbisStreams = 1;
                    used = true;
                }
            }
            // A stream that was not taken up still owns its buffers.
            if (!used)
                ogg_stream_clear(&test);
        }
    }

    // The remaining header packets of the known streams.
    while ((mTheoraStreams && mTheoraStreams < 3) || (mVorbisStreams && mVorbisStreams < 3)) {
        // Both codecs have three header packets, and the counters run from 1, set when the stream
        // was found, to 3. A result of 0 only means the packet is not complete yet; a gap (below
        // 0) is fatal here, as a codec cannot start with part of its headers.
        while (mTheoraStreams && mTheoraStreams < 3) {
            int result = ogg_stream_packetout(&mTheoraStreamState, &packet);
            if (result == 0)
                break;
            if (result < 0)
                THEORA_THROW("Error parsing Theora stream headers.");
            if (th_decode_headerin(&mTheoraInfo, &mTheoraComment, &mTheoraSetup, &packet) <= 0)
                THEORA_THROW("invalid theora stream");
            ++mTheoraStreams;
        }
        while (mVorbisStreams && mVorbisStreams < 3) {
            int result = ogg_stream_packetout(&mVorbisStreamState, &packet);
            if (result == 0)
                break;
            if (result < 0)
                THEORA_THROW("Error parsing vorbis stream headers");
            if (vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) != 0)
                THEORA_THROW("invalid stream");
            ++mVorbisStreams;
        }
        // Pages already in the buffer are used up before more is read. Reading ahead less eagerly
        // matters little here, but running out of data does: the headers can then never be
        // completed, and the clip is refused.
        int result = pageOut();
        if (result > 0) {
            if (mTheoraStreams)
                ogg_stream_pagein(&mTheoraStreamState, &mOggPage);
            if (mVorbisStreams)
                ogg_stream_pagein(&mVorbisStreamState, &mOggPage);
        } else if (result == 0 && feedSync(kReadSize) == 0) {
            THEORA_THROW("End of file found prematurely");
        }
    }
}

void TheoraVideoClip_Theora::openStream(TheoraDataSource* stream)
{
    mStream = stream;
    readTheoraVorbisHeaders();

    if (!mTheoraStreams) {
        // Not a Theora movie: an empty clip that is over at once and that no
        // worker is ever given.
        TheoraVideoManager::logMessage(mName + ": no Theora video stream found");
        mNumFrames = 0;
        mDuration = 0.0f;
        mFrameDuration = 1.0f / mFPS;
        mStride = 0;
        mFrameQueue = new TheoraFrameQueue(this);
        mFrameQueue->setSize(mNumPrecachedFrames);
        reportEndOfStream();
        return;
    }

    const std::string problem = sizeProblem(mTheoraInfo);
    if (!problem.empty())
        THEORA_THROW("Movie " + mName + " refused: " + problem);
    // A zero numerator would give 0 frames per second and an infinite frame duration; a zero
    // denominator would divide by zero.
    if (mTheoraInfo.fps_numerator == 0 || mTheoraInfo.fps_denominator == 0)
        THEORA_THROW("invalid theora stream");
    // The converters read chroma at half resolution in both directions.
    if (mTheoraInfo.pixel_fmt != TH_PF_420)
        THEORA_THROW("unsupported Theora pixel format (only 4:2:0 is played)");
    // Needed before the frame count below, because turning a granule into a frame number goes
    // through the decoder.
    mTheoraDecoder = th_decode_alloc(&mTheoraInfo, mTheoraSetup);
    if (!mTheoraDecoder)
        THEORA_THROW("invalid theora stream");

    mWidth = static_cast<int>(mTheoraInfo.frame_width);
    mHeight = static_cast<int>(mTheoraInfo.frame_height);
    mSubFrameWidth = static_cast<int>(mTheoraInfo.pic_width);
    mSubFrameHeight = static_cast<int>(mTheoraInfo.pic_height);
    mSubFrameOffsetX = static_cast<int>(mTheoraInfo.pic_x);
    mSubFrameOffsetY = static_cast<int>(mTheoraInfo.pic_y);

    // A stride of 1 asks for the smallest power of two that holds the width: 640 gives 1024, while
    // 512 stays 512.
    if (mStride == 1) {
        int stride = 1;
        while (stride < getWidth())
            stride *= 2;
        mStride = stride;
    } else {
        mStride = getWidth();
    }

    // The rate is a fraction, such as 30000 / 1001 for about 29.97 frames per second.
    mFPS = static_cast<float>(static_cast<double>(static_cast<uint32_t>(mTheoraInfo.fps_numerator)) /
                              static_cast<uint32_t>(mTheoraInfo.fps_denominator));
    mFrameQueue = new TheoraFrameQueue(this);
    mFrameQueue->setSize(mNumPrecachedFrames);

    // The number of frames comes from the last Theora granule of the file.
    // Pieces grow from the end; a piece never starts before the file does.
    const unsigned long size = mStream->size();
    // Each try reads its whole piece again, 4,096 bytes longer than the last, up to 204,800. For a
    // file of 10,000 bytes the starts are 5904, 1808 and then 0, where the whole file has been
    // read and the search ends.
    for (unsigned long i = 1; i <= 50; ++i) {
        resetSync();
        const unsigned long span = static_cast<unsigned long>(kReadSize) * i;
        const unsigned long start = size > span ? size - span : 0;
        const unsigned long length = size > span ? span : size;
        mStream->seek(start);
        feedSync(static_cast<int>(length));
        int result;
        while ((result = pageOut()) != 0) {
            // A piece usually starts in the middle of a page, which shows up as a negative result
            // first. Pages of the sound stream do not count frames.
            if (result < 0 || ogg_page_serialno(&mOggPage) != mTheoraStreamState.serialno)
                continue;
            ogg_int64_t granule = ogg_page_granulepos(&mOggPage);
            if (granule >= 0) {
                // Frame numbers start at 0, so a last frame of 299 means 300 frames. Later pages
                // overwrite the count, which leaves the one from the last page that has a granule.
                ogg_int64_t frame = th_granule_frame(mTheoraDecoder, granule) + 1;
                mNumFrames = static_cast<int>(std::min<ogg_int64_t>(frame, std::numeric_limits<int>::max()));
            } else if (mNumFrames > 0) {
                ++mNumFrames;
            }
        }
        if (mNumFrames > 0 || start == 0)
            break;
        // The end of the file is something else than the movie.
        if (mBytesWithoutPage >= kMaxBytesWithoutPage) {
            // Without a page this comes at the 17th piece at the earliest, 17 x 4,096 = 69,632
            // bytes, which spares the remaining tries.
            reportDataWithoutPages();
            break;
        }
    }
    if (mNumFrames < 0)
        TheoraVideoManager::logMessage("unable to determine file duration!");
    else
        mDuration = mNumFrames / mFPS;

    // Decoding reads the file again from its start; the header packets among
    // it are refused by the decoder and skipped.
    resetSync();
    ogg_stream_reset(&mTheoraStreamState);
    mStream->seek(0);

    if (mVorbisStreams) {
        if (mVorbisStreams == 3) {
            vorbis_synthesis_init(&mVorbisDSPState, &mVorbisInfo);
            vorbis_block_init(&mVorbisDSPState, &mVorbisBlock);
            mVorbisSynthesis = true;
            mNumAudioChannels = mVorbisInfo.channels;
            mAudioFrequency = static_cast<int>(mVorbisInfo.rate);
            // The sound is read from the start of the file again as well. Its header packets come
            // by a second time, and decodeAudioPackets passes over them because vorbis_synthesis
            // refuses packets that are not audio.
            ogg_stream_reset(&mVorbisStreamState);
            TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr();
            TheoraAudioInterfaceFactory* factory = manager ? manager->getAudioInterfaceFactory() : nullptr;
            if (factory)
                setAudioInterface(factory->createAudioInterface(this, mNumAudioChannels, mAudioFrequency));
        }
    }
    mFrameDuration = 1.0f / mFPS;
}

bool TheoraVideoClip_Theora::nextTheoraPacket(ogg_packet& packet)
{
    for (;;) {
        // Loops because a successful read need not bring a video packet: it may have held only
        // sound, or part of a page. False therefore means that the data has run out.
        const int result = ogg_stream_packetout(&mTheoraStreamState, &packet);
        if (result > 0)
            return true;
        // A gap in the data (result < 0) is passed over; an empty stream wants more pages.
        if (result == 0 && !readStreamData())
            return false;
    }
}

bool TheoraVideoClip_Theora::readStreamData()
{
    // After a loop the clock may still show the old pass, so the sound lead is then measured from
    // 0.
    float time = mRestarted ? 0.0f : mTimer->getTime();
    bool audioEos = false;
    float audioTime = 0.0f;
    for (;;) {
        // With mAutoRestart set no end is reported: the false result makes decodeNextFrame rewind
        // instead.
        if (feedSync(kReadSize) == 0) {
            // Reading ahead for audio can reach the end while video packets
            // are still waiting: the stream ends only when they are used up.
            if (!mAutoRestart && ogg_stream_packetpeek(&mTheoraStreamState, nullptr) == 0)
                reportEndOfStream();
            return false;
        }
        int result;
        while ((result = pageOut()) != 0) {
            if (result < 0)
                continue;
            int serial = ogg_page_serialno(&mOggPage);
            if (mTheoraStreams && serial == mTheoraStreamState.serialno) {
                ogg_stream_pagein(&mTheoraStreamState, &mOggPage);
            } else if (mAudioInterface && mVorbisSynthesis && serial == mVorbisStreamState.serialno) {
                ogg_int64_t granule = ogg_page_granulepos(&mOggPage);
                if (granule >= 0)
                    audioTime = static_cast<float>(vorbis_granule_time(&mVorbisDSPState, granule));
                // Once the sound stream has ended, no more of it is waited for. Otherwise a
                // soundtrack shorter than the picture would make this read on to the end of the
                // file.
                audioEos = ogg_page_eos(&mOggPage) != 0;
                ogg_stream_pagein(&mVorbisStreamState, &mOggPage);
            }
        }
        // Keep the audio a second ahead of the clock.
        if (mAudioInterface && !audioEos && audioTime < time + 1.0f)
            continue;
        return true;
    }
}

// Returns true when it did some work, even if that was only a rewind without a picture, and false
// when there was nothing to do: the end is reported, there is no decoder, or no queued frame is
// free.
bool TheoraVideoClip_Theora::decodeNextFrame()
{
    // A request that moved nothing (repeat turned on) is this work's too; a
    // pending seek is not: what is decoded now belongs to the place it leaves.
    const TheoraVideoClipRequests::Work latest = mRequests.current();
    if (latest.seekFrame < 0 && latest.generation != mWork.generation)
        mWork = latest;
    if (mRequests.endOfStream())
        return false;
    if (!mTheoraDecoder) {
        reportEndOfStream();
        return false;
    }
    TheoraVideoFrame* frame = mFrameQueue->requestEmptyFrame();
    if (!frame)
        return false;

    ogg_packet packet;
    ogg_int64_t granule = 0;
    bool haveFrame = false;
    bool shouldRestart = false;
    float time = 0.0f;
    unsigned long frameNumber = 0;
    for (;;) {
        if (!nextTheoraPacket(packet)) {
            // The frame was reserved but gets no picture. It is given back under the queue's lock,
            // or that place in the queue would stay taken.
            mFrameQueue->lock();
            frame->mInUse = false;
            mFrameQueue->unlock();
            shouldRestart = mAutoRestart;
            break;
        }
        int status = th_decode_packetin(mTheoraDecoder, &packet, &granule);
        // TH_DUPFRAME means the previous picture is shown again, which still counts as a frame.
        // Other nonzero results, such as those for header packets, give no picture.
        if (status != 0 && status != TH_DUPFRAME)
            continue;
        time = static_cast<float>(th_granule_time(mTheoraDecoder, granule));
        ogg_int64_t number = th_granule_frame(mTheoraDecoder, granule);
        frameNumber = number < 0 ? 0 : static_cast<unsigned long>(number);
        // Late frames are skipped until one is on time, except every 16th.
        if (time < mTimer->getTime() && !mRestarted && frameNumber % 16 != 0) {
            // The skipped frame has been decoded already, as later ones build on it; only its
            // conversion is saved. At 30 frames per second with the clock at 2.0, frame 50 (time
            // 1.7) is skipped, while frame 48 is shown although late.
            ++mNumDroppedFrames;
            continue;
        }
        haveFrame = true;
        break;
    }

    if (haveFrame) {
        // th_granule_time gives the end of a frame and the queue wants its start: at 25 frames per
        // second the first frame has time 0.04 and is due at 0.
        frame->mTimeToDisplay = time - mFrameDuration;
        frame->mIteration = mIteration;
        frame->_setFrameNumber(frameNumber);
        mLastDecodedFrameNumber = frameNumber;
        th_ycbcr_buffer buffer;
        // The planes belong to the decoder and hold only until its next packet, so the frame
        // converts them right here.
        th_decode_ycbcr_out(mTheoraDecoder, buffer);
        TheoraPixelTransform t;
        t.y = buffer[0].data;
        t.yStride = buffer[0].stride;
        t.u = buffer[1].data;
        t.uStride = buffer[1].stride;
        t.v = buffer[2].data;
        t.vStride = buffer[2].stride;
        frame->decode(&t);
    }

    // Done even when no picture came, and before the rewind below, which empties the sound stream.
    if (mAudioInterface) {
        TheoraMutex::ScopeLock guard(mAudioMutex);
        decodeAudioPackets();
    }
    if (shouldRestart) {
        // Raised only after the frame above was tagged, so pictures of the finished pass and of
        // the next one carry different numbers.
        ++mIteration;
        rewindStream();
    }
    return true;
}

// Starts decoding afresh without reading the headers again, since mTheoraInfo and mTheoraSetup are
// kept. Packets still waiting are dropped, and the new decoder does not know its place in the
// movie until performPendingSeek tells it or the file is read from its start.
void TheoraVideoClip_Theora::resetDecoder()
{
    ogg_stream_reset(&mTheoraStreamState);
    if (mTheoraDecoder)
        th_decode_free(mTheoraDecoder);
    mTheoraDecoder = th_decode_alloc(&mTheoraInfo, mTheoraSetup);
}

void TheoraVideoClip_Theora::rewindStream()
{
    // The clock is the main thread's: a loop does not pause it.
    resetDecoder();
    if (mAudioInterface && mVorbisSynthesis) {
        mReadAudioSamples = 0;
        ogg_packet packet;
        while (ogg_stream_packetout(&mVorbisStreamState, &packet) > 0)
            if (vorbis_synthesis(&mVorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&mVorbisDSPState, &mVorbisBlock);
        ogg_stream_reset(&mVorbisStreamState);
    }
    resetSync();
    mStream->seek(0);
    mRequests.reportRewound();
    // While this is set, late frames are not skipped, the sound lead is measured from 0 and
    // decodeAudioPackets decodes nothing. A seek clears it.
    mRestarted = true;
}

// Finds a frame by halving the range of byte positions. With returnKeyFrame it returns the number
// of the key frame that the page found depends on and leaves the file wherever the search ended;
// otherwise it places the file for reading and returns -1.
long TheoraVideoClip_Theora::seekPage(long targetFrame, bool returnKeyFrame)
{
    long low = 0;
    long high = static_cast<long>(mStream->size());
    ogg_int64_t granule = 0;
    if (targetFrame == 0) {
        mStream->seek(0);
    } else {
        // A clip being destroyed is not worth the rest of the search.
        for (int step = 0; step < 100 && low < high && !mDestroying; ++step) {
            resetSync();
            // When low and high are one apart, middle equals low and setting low to it moves
            // nothing; the limit of 100 steps ends such a search.
            long middle = (low + high) / 2;
            mStream->seek(static_cast<unsigned long>(middle));
            bool found = false;
            for (;;) {
                int result = pageOut();
                if (result == 0) {
                    if (feedSync(kReadSize) == 0)
                        break;
                    continue;
                }
                if (result < 0 || ogg_page_serialno(&mOggPage) != mTheoraStreamState.serialno)
                    continue;
                ogg_int64_t pageGranule = ogg_page_granulepos(&mOggPage);
                if (pageGranule < 0)
                    continue;
                granule = pageGranule;
                found = true;
                break;
            }
            // Nothing after the middle: the frame lies in the first half.
            if (!found) {
                high = middle;
                continue;
            }
            long frame = static_cast<long>(th_granule_frame(mTheoraDecoder, granule));
            // Up to 9 frames before the target is close enough. For target 500, a page at frame
            // 495 ends the search, one at 490 moves low up and one at 500 moves high down.
            if (frame < targetFrame && targetFrame - frame < 10)
                break;
            if (targetFrame - 1 > frame)
                low = middle;
            else
                high = middle;
        }
    }
    if (returnKeyFrame)
        return static_cast<long>(granule >> mTheoraInfo.keyframe_granule_shift);
    resetSync();
    if (targetFrame != 0)
        mStream->seek(static_cast<unsigned long>((low + high) / 2));
    return -1;
}

void TheoraVideoClip_Theora::performPendingSeek()
{
    // The latest request: a report of this work counts only while none newer came.
    mWork = mRequests.current();
    const int seekFrame = mWork.seekFrame;
    if (seekFrame < 0)
        return;
    if (!mTheoraDecoder) {
        // The request is marked as done although nothing moves, or it would stay pending.
        mRequests.seekDone(mWork);
        return;
    }
    // The clock was moved when the seek was asked for; it is the main thread's.
    float time = seekFrame / mFPS;
    mRestarted = false;
    resetFrameQueue();
    resetDecoder();
    const bool audio = mAudioInterface && mVorbisSynthesis;
    if (audio) {
        // Held until the sound queue is rebuilt, so that flushDecodedAudio does not see it half
        // done. The lock is taken by hand: each return below has to release it.
        mAudioMutex->lock();
        ogg_stream_reset(&mVorbisStreamState);
        vorbis_synthesis_restart(&mVorbisDSPState);
        destroyAllAudioPackets();
    }

    // Two searches, because a picture can only be decoded from its key frame onwards. The first
    // learns which one that is, the second goes just before it: for frame 500 with key frame 448,
    // to frame 447.
    long keyFrame = seekPage(seekFrame, true);
    seekPage(std::max(keyFrame - 1, 0L), false);
    bool granuleSet = false;
    // The second search then went to frame 0, the start of the file, so the decoder's position is
    // known without waiting for a packet that carries it. Streams of format 3.2.0 count their
    // granules from 0, later ones from 1.
    if (keyFrame <= 1) {
        ogg_int64_t granule = (mTheoraInfo.version_major == 3 && mTheoraInfo.version_minor == 2 &&
                               mTheoraInfo.version_subminor == 0)
                                  ? 0
                                  : 1;
        th_decode_ctl(mTheoraDecoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
        granuleSet = true;
    }
    if (seekFrame != 0) {
        ogg_packet packet;
        for (;;) {
            // The seek is abandoned without being reported as done.
            if (mDestroying) {
                if (audio)
                    mAudioMutex->unlock();
                return;
            }
            if (!nextTheoraPacket(packet)) {
                // The data ends before the frame sought: the stream ends there.
                // Left pending, the seek would be tried again and again.
                TheoraVideoManager::logMessage(mName + " [seek]: the data ends before frame " +
                                               std::to_string(seekFrame));
                if (audio)
                    mAudioMutex->unlock();
                mRequests.seekDone(mWork);
                reportEndOfStream();
                return;
            }
            if (!granuleSet) {
                // The first packet that knows its number tells the decoder where it is.
                if (packet.granulepos < 0)
                    continue;
                th_decode_ctl(mTheoraDecoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos,
                              sizeof(packet.granulepos));
                granuleSet = true;
            }
            ogg_int64_t granule = 0;
            int status = th_decode_packetin(mTheoraDecoder, &packet, &granule);
            if (status != 0 && status != TH_DUPFRAME)
                continue;
            // Stops one frame early, so that the next decodeNextFrame delivers the frame sought:
            // for 500, the loop ends once 499 is decoded.
            if (th_granule_frame(mTheoraDecoder, granule) >= seekFrame - 1)
                break;
        }
    }

    if (audio) {
        // Decoded sound has no known time until a packet with a granule comes, so this reads on
        // until one does or the data ends.
        float audioTime = decodeAudioPackets();
        while (audioTime < 0.0f && readStreamData())
            audioTime = decodeAudioPackets();
        if (audioTime >= 0.0f && mAudioFrequency > 0 && mNumAudioChannels > 0) {
            // Start the queued audio at the seek time: drop what ends before
            // it, cut a packet across it, or put silence in front.
            double queuedStart = audioTime - getAudioPacketQueueLength();
            // Counted in single values over the channels. Rounding comes before the
            // multiplication, so the cut never falls between left and right. At 44,100 Hz stereo
            // and a seek to 10.0, a queue starting at 9.5 gives 44,100 values to drop; one
            // starting at 10.25 gives -22,050, to be filled with silence.
            long long skip = std::llround((time - queuedStart) * mAudioFrequency) * mNumAudioChannels;
            while (skip > 0 && mTheoraAudioPacketQueue) {
                TheoraAudioPacket* first = mTheoraAudioPacketQueue;
                if (first->numSamples <= skip) {
                    skip -= first->numSamples;
                    destroyAudioPacket(popAudioPacket());
                    continue;
                }
                int keep = first->numSamples - static_cast<int>(skip);
                // The rest moves to a buffer of its own, because pcm is freed by its start address
                // and cannot simply be advanced.
                float* rest = new float[keep];
                std::memcpy(rest, first->pcm + skip, sizeof(float) * keep);
                delete[] first->pcm;
                first->pcm = rest;
                first->numSamples = keep;
                skip = 0;
            }
            if (skip < 0) {
                // At most 16,777,216 values of silence, about 190 seconds of 44,100 Hz stereo, so
                // a stray time stamp cannot ask for an enormous buffer. The packet becomes the new
                // head of the queue.
                int count = static_cast<int>(std::min<long long>(-skip, 1 << 24));
                TheoraAudioPacket* silence = new TheoraAudioPacket{new float[count](), count, mTheoraAudioPacketQueue};
                mTheoraAudioPacketQueue = silence;
            }
        }
        // decodeAudioPackets compares these two to see how far the sound is ahead, so both move to
        // the new place.
        mLastDecodedFrameNumber = static_cast<unsigned long>(seekFrame);
        mReadAudioSamples = static_cast<int>(mAudioFrequency * (audioTime > 0.0f ? audioTime : 0.0f));
        mAudioMutex->unlock();
    }
    // A newer request made meanwhile stays pending.
    mRequests.seekDone(mWork);
}

// Call with mAudioMutex held. Queues the sound that is ready and reads more while it is not far
// enough ahead of the picture. Returns the time at which the decoded sound ends, or -1 when no
// packet told its time.
float TheoraVideoClip_Theora::decodeAudioPackets()
{
    if (mRestarted || !mVorbisSynthesis || mAudioFrequency <= 0)
        return -1.0f;
    float timeStamp = -1.0f;
    bool passed = false;
    const float videoTime = mLastDecodedFrameNumber / mFPS;
    // The sound must outlast the queued pictures by a second: 16 frames at 25 per second give 0.64
    // + 1 = 1.64 seconds.
    const float lead = mFrameQueue->getSize() / mFPS + 1.0f;
    ogg_packet packet;
    for (;;) {
        float** pcm = nullptr;
        int count = vorbis_synthesis_pcmout(&mVorbisDSPState, &pcm);
        if (count > 0) {
            addAudioPacket(pcm, count, mAudioGain);
            mReadAudioSamples += count;
            // The first granule already marks the end of its own packet, so only samples of later
            // packets are added. A stamp of 1.0 followed by 1,024 samples at 44,100 Hz becomes
            // about 1.023.
            if (passed)
                timeStamp += static_cast<float>(count) / mAudioFrequency;
            // Tells the synthesis that the samples are used; without it the next turn would get
            // the same ones again.
            vorbis_synthesis_read(&mVorbisDSPState, count);
            continue;
        }
        if (ogg_stream_packetout(&mVorbisStreamState, &packet) > 0) {
            if (vorbis_synthesis(&mVorbisBlock, &packet) == 0) {
                if (timeStamp < 0.0f && packet.granulepos >= 0)
                    timeStamp = static_cast<float>(vorbis_granule_time(&mVorbisDSPState, packet.granulepos));
                else if (timeStamp >= 0.0f)
                    passed = true;
                vorbis_synthesis_blockin(&mVorbisDSPState, &mVorbisBlock);
            }
            continue;
        }
        if (static_cast<float>(mReadAudioSamples) / mAudioFrequency - videoTime < lead) {
            // This also brings in video pages, whose packets wait in the Theora stream until
            // decodeNextFrame takes them.
            if (!readStreamData())
                break;
            continue;
        }
        break;
    }
    return timeStamp;
}

void TheoraVideoClip_Theora::flushDecodedAudio()
{
    // While the clock is paused the decoded sound stays in its queue.
    if (!mAudioInterface || mTimer->isPaused())
        return;
    TheoraMutex::ScopeLock guard(mAudioMutex);
    flushAudioPackets(mAudioInterface);
}
