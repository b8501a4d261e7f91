/*
 * Drives the Theora clip on the test thread over fixture movies and checks what it opens, decodes,
 * drops, loops, seeks and reads. With no workers running, the tests call decodeNextFrame and
 * performPendingSeek themselves and pop frames to free slots in the clip's queue. The fixtures
 * code each frame's index as a grey level in the top-left block, so a test can compare the decoded
 * picture with the frame number the clip reports. A data source that counts bytes, and can stop
 * delivering them at a chosen place, bounds how far the clip reads when pages are missing.
 */
#include "VideoTestSupport.h"
#include "video/src/Theora/TheoraVideoClip_Theora.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// A Theora clip driven on the test thread, without workers.
class OpenClip : public TheoraVideoClip_Theora
{
public:
    // The false turns off the power-of-two stride, which PowerOfTwoStrideSpacesTheRows asks for
    // with true.
    OpenClip(TheoraDataSource* source, TheoraOutputMode mode, int frames)
        : TheoraVideoClip_Theora(source, mode, frames, false)
    {
    }
    // Lets a test put the clip in the state it has after a loop without playing it to its end.
    void setRestarted(bool value) { mRestarted = value; }
    // The frame of the waiting seek, or -1 once performPendingSeek has dealt with it.
    int seekFrame() const { return mRequests.seekFrame(); }
};

// The caller gets a clip that is already open; the default of 16 frames is enough to hold all of
// small.ogv without a pop.
std::unique_ptr<OpenClip> open(const std::string& name, TheoraOutputMode mode = TH_BGRX, int frames = 16)
{
    std::unique_ptr<TheoraDataSource> source(new TheoraMemoryFileDataSource(videotest::movie(name)));
    std::unique_ptr<OpenClip> clip(new OpenClip(source.get(), mode, frames));
    // release() gives up the source as it is handed to openStream, so nothing here deletes it
    // afterwards.
    clip->openStream(source.release());
    return clip;
}

// Index coded in the top-left block of a BGRX or BGRA frame.
int shownIndex(TheoraVideoFrame* frame)
{
    // Takes the first colour byte of pixel (2, 2). The stride counts pixels of 4 bytes, so with a
    // stride of 64 this is byte 4 × (2 × 64 + 2) = 520. The block is grey, so one channel is
    // enough.
    return videotest::frameIndexFromGrey(frame->getBuffer()[4 * (2 * frame->getStride() + 2)]);
}

// Takes the front frame regardless of the clock.
TheoraVideoFrame* front(TheoraVideoClip& clip)
{
    // Gives null while no decoded frame waits, so the playing loops below test the result before
    // they pop.
    return clip.getFrameQueue()->getFirstAvailableFrame();
}

TEST(TheoraOpen, ReadsSizesRateAndLength)
{
    struct Case {
        const char* file;
        int width, height, frames;
        float fps, duration;
    };
    // Length is frames divided by rate: 30 frames at 30000/1001 per second last 30 × 1001 / 30000
    // = 1.001 s. The two av movies carry sound as well, in both stream orders, and must give the
    // same picture values.
    const Case cases[] = {
        {"index.ogv", 64, 48, 250, 25.0f, 10.0f},
        {"small.ogv", 16, 16, 10, 25.0f, 0.4f},  // smaller than one 4096-byte piece
        {"ntsc.ogv", 64, 48, 30, 30000.0f / 1001.0f, 30 * 1001.0f / 30000.0f},
        {"av.ogv", 64, 48, 25, 25.0f, 1.0f},
        {"av_vorbis_first.ogv", 64, 48, 25, 25.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<OpenClip> clip = open(c.file);
        EXPECT_EQ(clip->getWidth(), c.width);
        EXPECT_EQ(clip->getHeight(), c.height);
        EXPECT_EQ(clip->getStride(), c.width);
        EXPECT_EQ(clip->getNumFrames(), c.frames);
        EXPECT_NEAR(clip->getFPS(), c.fps, 1e-4);
        EXPECT_NEAR(clip->getDuration(), c.duration, 1e-4);
        EXPECT_EQ(clip->getName(), "MEM:" + videotest::movie(c.file));
        EXPECT_EQ(clip->getDecoderName(), "Theora");
        EXPECT_EQ(clip->getNumPrecachedFrames(), 16);
    }
}

TEST(TheoraDecode, FramesComeInOrderWithTheirTimes)
{
    // Only four slots for forty frames: the pop at the end of each round is what keeps
    // decodeNextFrame supplied with a free one.
    std::unique_ptr<OpenClip> clip = open("index.ogv", TH_BGRX, 4);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(clip->decodeNextFrame());
        TheoraVideoFrame* frame = front(*clip);
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(frame->getFrameNumber(), static_cast<unsigned long>(i));
        EXPECT_NEAR(frame->mTimeToDisplay, i / 25.0f, 1e-4);
        EXPECT_EQ(shownIndex(frame), i % 64);
        // BGRX has no alpha, and its fourth byte is filled with 0xFF.
        EXPECT_EQ(frame->getBuffer()[3], 0xFF);
        clip->popFrame();
    }
    EXPECT_EQ(clip->getNumDroppedFrames(), 0);
}

TEST(TheoraDecode, LateFramesAreSkippedExceptEverySixteenth)
{
    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a loop" : "first pass");
        std::unique_ptr<OpenClip> clip = open("index.ogv");
        ASSERT_TRUE(clip->decodeNextFrame());
        clip->popFrame();
        // At 2.0 s frame 50 is due, so everything up to it is late. Frames 1 to 15 are dropped
        // within one decode call and frame 16 is kept although it is late too, hence 15 drops.
        // With the restarted flag set nothing is dropped and frame 1 comes next.
        clip->getTimer()->seek(2.0f);
        clip->setRestarted(restarted);
        ASSERT_TRUE(clip->decodeNextFrame());
        TheoraVideoFrame* frame = front(*clip);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getFrameNumber(), restarted ? 1u : 16u);
        EXPECT_EQ(clip->getNumDroppedFrames(), restarted ? 0 : 15);
    }
}

TEST(TheoraDecode, EndOfStreamWithoutRepeat)
{
    std::unique_ptr<OpenClip> clip = open("small.ogv");
    // Ten frames fit in the sixteen slots, so a full queue cannot be why a later call returns
    // false.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(clip->decodeNextFrame());
    EXPECT_EQ(clip->getFrameQueue()->getUsedCount(), 10);
    EXPECT_FALSE(clip->isEndOfFile());
    EXPECT_TRUE(clip->decodeNextFrame());  // finds the end, gives the frame back
    EXPECT_TRUE(clip->isEndOfFile());
    EXPECT_EQ(clip->getFrameQueue()->getUsedCount(), 10);
    // The call before this one still returned true, as it was the one that discovered the end;
    // from here on there is nothing left to try.
    EXPECT_FALSE(clip->decodeNextFrame());
    EXPECT_FALSE(clip->isDone());
    clip->getFrameQueue()->pop(10);
    EXPECT_FALSE(clip->isDone());  // the last frame still has its time
    // Ten frames at 25 per second last 0.4 s. The clip is done only when its queue is empty and
    // this time has passed as well.
    clip->update(0.4f);
    EXPECT_TRUE(clip->isDone());
}

TEST(TheoraDecode, RepeatStartsTheStreamAgain)
{
    // With 24 slots the ten frames of the first pass can stay queued while the second pass begins
    // behind them.
    std::unique_ptr<OpenClip> clip = open("small.ogv", TH_BGRX, 24);
    clip->setAutoRestart(true);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(clip->decodeNextFrame());
    EXPECT_TRUE(clip->decodeNextFrame());  // the end: loops
    EXPECT_EQ(clip->getIteration(), 1);
    EXPECT_FALSE(clip->isEndOfFile());
    // The call that met the end only rewound the stream; the first frame of the new pass is
    // checked after one more.
    ASSERT_TRUE(clip->decodeNextFrame());
    std::list<TheoraVideoFrame*>& frames = clip->getFrameQueue()->_getFrameQueue();
    // Copied into a vector because the queue is a list and the checks below need the tenth and
    // eleventh entries by index.
    std::vector<TheoraVideoFrame*> ordered(frames.begin(), frames.end());
    EXPECT_EQ(ordered[9]->getFrameNumber(), 9u);
    EXPECT_EQ(ordered[9]->mIteration, 0);
    ASSERT_TRUE(ordered[10]->mReady);
    EXPECT_EQ(ordered[10]->getFrameNumber(), 0u);
    EXPECT_EQ(ordered[10]->mIteration, 1);

    // Playing through the wrap shows frame 0 of the second pass.
    clip->getFrameQueue()->pop(9);
    // Popping nine leaves frame 9 of the first pass in front of frame 0 of the second. The clock
    // then goes from 0.39 to 0.41 s, past the length of 0.4 s, so playback enters iteration 1 and
    // getNextFrame has to pass over the old frame 9.
    clip->getTimer()->seek(0.39f);
    clip->update(0.02f);
    EXPECT_EQ(clip->getPlaybackIteration(), 1);
    TheoraVideoFrame* shown = clip->getNextFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mIteration, 1);
    EXPECT_EQ(shown->getFrameNumber(), 0u);
}

TEST(TheoraSeek, ShowsTheRequestedFrame)
{
    std::unique_ptr<OpenClip> clip = open("index.ogv", TH_BGRX, 4);
    // The order mixes jumps forward and back, direct neighbours (16, 17), the first frame and the
    // last (249), all on one clip, so each seek starts from the state the previous one left.
    for (int target : {100, 16, 17, 40, 0, 3, 63, 249, 130}) {
        SCOPED_TRACE(target);
        // seekToFrame only notes the request; performPendingSeek carries it out.
        clip->seekToFrame(target);
        clip->performPendingSeek();
        EXPECT_EQ(clip->seekFrame(), -1);
        EXPECT_NEAR(clip->getTimePosition(), target / 25.0f, 1e-4);
        ASSERT_TRUE(clip->decodeNextFrame());
        // Unlike front(), getNextFrame goes by the clock, so this also shows that the seek moved
        // the clock to the frame's time.
        TheoraVideoFrame* frame = clip->getNextFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getFrameNumber(), static_cast<unsigned long>(target));
        // The picture is checked besides the number: frame 249 must show 249 mod 64 = 57.
        EXPECT_EQ(shownIndex(frame), target % 64);
    }
}

TEST(TheoraDecode, PowerOfTwoStrideSpacesTheRows)
{
    std::unique_ptr<TheoraDataSource> source(new TheoraMemoryFileDataSource(videotest::movie("odd.ogv")));
    std::unique_ptr<TheoraVideoClip_Theora> pow2(new TheoraVideoClip_Theora(source.get(), TH_BGRX, 4, true));
    pow2->openStream(source.release());
    EXPECT_EQ(pow2->getWidth(), 80);
    EXPECT_EQ(pow2->getSubFrameWidth(), 72);
    // 128 is the next power of two above the coded width of 80; the visible part is 72 wide.
    EXPECT_EQ(pow2->getStride(), 128);
    ASSERT_TRUE(pow2->decodeNextFrame());
    ASSERT_TRUE(pow2->decodeNextFrame());
    // Frame 1 is used because its grey differs from the black of frame 0.
    pow2->popFrame();
    TheoraVideoFrame* frame = front(*pow2);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getBufferSize(), 128u * 48u * 4u);
    // Row 5 starts at pixel 5 × 128 = 640. Rows packed at 80 pixels would put other content there.
    for (int row : {0, 5, 15})
        EXPECT_EQ(videotest::frameIndexFromGrey(frame->getBuffer()[4 * (row * 128 + 3)]), 1) << row;
    // The gap between a row's end and the next row stays untouched.
    EXPECT_EQ(frame->getBuffer()[4 * (5 * 128 + 100)], 0xFF);
}

TEST(TheoraAlpha, ColourLeftMaskRight)
{
    std::unique_ptr<OpenClip> clip = open("alpha.ogv", TH_BGRA);
    // The coded picture is 128 wide: colour in the left half, the mask in the right. In BGRA the
    // clip reports the 64 of the colour half.
    EXPECT_EQ(clip->getWidth(), 64);
    EXPECT_EQ(clip->getStride(), 64);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(clip->decodeNextFrame());
    clip->popFrame();
    clip->popFrame();
    TheoraVideoFrame* frame = front(*clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(shownIndex(frame), 2);
    const unsigned char* row = frame->getBuffer() + 4 * 64 * 8;
    // The mask's luma range of 16 to 235 is stretched to alpha 0 to 255.
    EXPECT_EQ(row[4 * 4 + 3], 0);     // mask luma 16
    EXPECT_EQ(row[4 * 60 + 3], 255);  // mask luma 235

    // Leaving the alpha layout keeps the rows of the opened stride: the
    // frames stay inside their buffers.
    clip->setOutputMode(TH_BGRX);
    // The width now covers both halves while stride and buffers keep 64 pixels a row, so code that
    // walks the rows has to use the stride.
    EXPECT_EQ(clip->getWidth(), 128);
    ASSERT_TRUE(clip->decodeNextFrame());
    frame = front(*clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getBufferSize(), 64u * 48u * 4u);
    // This pixel had alpha 0 in the BGRA frame, so 0xFF shows that the front frame was decoded in
    // the new mode.
    EXPECT_EQ(frame->getBuffer()[4 * (8 * 64 + 4) + 3], 0xFF);
}

// Broken or foreign files: a clear exception, or a clip that is over at once.
TEST(TheoraOpen, BrokenFiles)
{
    struct Case {
        const char* file;
        const char* error;  // null: no exception, an empty clip
    };
    const Case cases[] = {
        {"empty.ogv", nullptr},
        {"tiny.ogv", nullptr},
        {"random.ogv", nullptr},
        {"audio_only.ogv", nullptr},
        {"truncated_bos.ogv", "End of file found prematurely"},
        {"header_gap.ogv", "Error parsing Theora stream headers."},
        {"bad_setup.ogv", "invalid theora stream"},
    };
    videotest::LibraryLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.error) {
            try {
                open(c.file);
                ADD_FAILURE() << "no exception";
            } catch (const _TheoraGenericException& e) {
                EXPECT_EQ(e.getErrorText(), c.error);
                // rfind with position 0 tests whether the path starts with this text.
                EXPECT_EQ(e.getFile().rfind("Theora/TheoraVideoClip_Theora.cpp", 0), 0u) << e.getFile();
            }
            continue;
        }
        std::unique_ptr<OpenClip> clip = open(c.file);
        EXPECT_EQ(clip->getWidth(), 0);
        EXPECT_EQ(clip->getNumFrames(), 0);
        EXPECT_FALSE(clip->decodeNextFrame());
        EXPECT_TRUE(clip->isDone());
        EXPECT_FALSE(clip->hasVideoStream());
        clip->update(0.5f);
        // An empty clip has no frames to give it a length, and its clock must still not turn into
        // NaN or infinity.
        EXPECT_TRUE(std::isfinite(clip->getTimePosition()));
        clip->seekToFrame(3);
        clip->performPendingSeek();
        // The seek is used up although there is no frame 3 to go to.
        EXPECT_EQ(clip->seekFrame(), -1);
    }
    // One warning for each of the four rows without an error text.
    EXPECT_EQ(log.count("no Theora video stream found"), 4);
}

// A movie's bytes followed by zeros, in memory, counting what the clip reads.
class CountingSource : public TheoraDataSource
{
public:
    CountingSource(const std::string& movie, size_t zeros)
    {
        std::ifstream in(movie, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Taken before the zeros are added, so the limits below count the real movie alone.
        movieSize = bytes_.size();
        bytes_.resize(bytes_.size() + zeros, 0);
        unsigned char* copy = new unsigned char[bytes_.size()];
        std::memcpy(copy, bytes_.data(), bytes_.size());
        inner_.reset(new TheoraMemoryFileDataSource(copy, static_cast<long>(bytes_.size())));
    }
    int read(void* output, int nBytes) override
    {
        const unsigned long at = inner_->tell();
        if (at >= readableBytes)
            return 0;
        // Cuts a request at the readable end: with 100 readable bytes and the position at 90, a
        // request for 4096 gives 10, and the next gives 0.
        const int n = inner_->read(output, static_cast<int>(std::min<unsigned long>(nBytes, readableBytes - at)));
        bytesRead += n;
        return n;
    }
    std::string repr() override { return "counted.ogv"; }
    void seek(unsigned long byteIndex) override { inner_->seek(byteIndex); }
    // Still the full length when readableBytes cuts the reading short, as for a file that shrank
    // after it was opened.
    unsigned long size() override { return inner_->size(); }
    unsigned long tell() override { return inner_->tell(); }

    size_t movieSize = 0;
    size_t bytesRead = 0;
    unsigned long readableBytes = ~0ul;  // a file cut short after it was opened reads 0 from here

private:
    std::vector<char> bytes_;
    std::unique_ptr<TheoraMemoryFileDataSource> inner_;
};

// Whatever follows a movie's last page (or fills a file that holds none) is
// read no further than the largest page could reach, and a warning names the
// movie once: 16 MiB of zeros cost no more than a few pages of reading.
TEST(TheoraDecode, DataWithoutPagesIsNotReadFurtherThanAPage)
{
    const size_t kZeros = size_t(16) << 20;
    // An Ogg page spans at most 27 + 255 + 255 × 255 = 65307 bytes, so 1 MiB leaves ample room.
    const size_t kBound = size_t(1) << 20;  // the duration's search from the end, and one page's span
    enum class Play { ToTheEnd, TwoPasses, SeekNearTheEnd, NoMovie };
    struct Case {
        const char* name;
        const char* movie;
        Play play;
    };
    const Case cases[] = {
        {"played to its end", "index.ogv", Play::ToTheEnd},
        {"played twice with repeat", "small.ogv", Play::TwoPasses},
        {"sought near its end", "index.ogv", Play::SeekNearTheEnd},
        {"zeros alone", "empty.ogv", Play::NoMovie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(1);
        // The clip owns the source; this pointer is kept to read the counters and is valid only
        // while the clip lives.
        CountingSource* source = new CountingSource(videotest::movie(c.movie), kZeros);
        std::unique_ptr<OpenClip> clip(new OpenClip(source, TH_BGRX, 4));
        clip->openStream(source);
        int passes = 1;
        if (c.play == Play::TwoPasses)
            clip->setAutoRestart(true);
        if (c.play == Play::SeekNearTheEnd) {
            clip->seekToFrame(245);
            clip->performPendingSeek();
        }
        // The 1000 rounds stop a clip that would never end. With repeat the loop leaves in the
        // third pass, after two complete ones.
        for (int i = 0; i < 1000 && clip->decodeNextFrame() && passes < 3; ++i) {
            if (front(*clip))
                clip->popFrame();
            passes = clip->getIteration() + 1;
        }
        EXPECT_EQ(clip->isEndOfFile(), c.play != Play::TwoPasses);
        EXPECT_LE(source->bytesRead, passes * (source->movieSize + kBound)) << source->bytesRead << " read";
        // Once even when the end is met in several passes.
        EXPECT_EQ(log.count("Movie counted.ogv: no Ogg page in the "), 1) << log.joined();
    }
}

// A seek whose frame lies beyond the data that can be read ends the stream
// there: left pending, every worker pass tried it again, reading the file for
// as long as the clip lived.
TEST(TheoraDecode, SeekBeyondTheDataThatCanBeReadEndsTheStream)
{
    CountingSource* source = new CountingSource(videotest::movie("index.ogv"), 0);
    std::unique_ptr<OpenClip> clip(new OpenClip(source, TH_BGRX, 4));
    clip->openStream(source);
    // Cut only after opening, so headers and length came from the whole file and frame 240 of 250
    // still looks reachable.
    source->readableBytes = source->movieSize / 2;
    clip->seekToFrame(240);
    clip->performPendingSeek();
    EXPECT_FALSE(clip->isSeekPending());
    EXPECT_TRUE(clip->isEndOfFile());
}

TEST(TheoraDecode, TruncatedFilePlaysWhatItHas)
{
    std::unique_ptr<OpenClip> clip = open("truncated_half.ogv", TH_BGRX, 4);
    EXPECT_GT(clip->getNumFrames(), 50);
    EXPECT_LT(clip->getNumFrames(), 250);
    int shown = 0;
    while (clip->decodeNextFrame() && shown < 300) {
        // The call that finds the end returns true without adding a frame, so the front may be
        // empty here.
        if (front(*clip)) {
            ++shown;
            clip->popFrame();
        }
    }
    EXPECT_TRUE(clip->isEndOfFile());
    // One frame may be lost at the cut.
    EXPECT_GE(shown, clip->getNumFrames() - 1);
}

}  // namespace
