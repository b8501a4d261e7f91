// Video playback library: the requests made of a clip's decoding and the end its decoder reports.
#pragma once
#include <atomic>
#include <cstdint>

// Owns the order between the main thread's requests to a clip's decoder (a
// seek, a restart, repeat turned on) and the decoder's report that the stream
// has ended. Every request opens a new generation; a decoder works in the
// generation it took, and what it reports counts only while no newer request
// came. So a worker that finishes older work never overwrites a request, and
// the end of the stream is never reported while a seek is pending. The three
// values live in one atomic word: every reader sees them as of one moment.
class TheoraVideoClipRequests
{
public:
    // What the decoder was asked for when it took its work.
    struct Work
    {
        uint32_t generation = 0;
        int seekFrame = -1;  // none
    };

    // Main thread.
    /// A seek to the frame (0 or more); replaces a pending one.
    void requestSeek(int frame);
    /// The decoder goes on from where it is (repeat turned on); a pending seek stays.
    void requestContinue();
    /// The stream starts again from its beginning: no seek is left pending.
    void requestRestart();

    // Decoder.
    Work current() const;
    /// The seek of the work is done; a newer request stays pending.
    void seekDone(const Work& work);
    /// The stream ended in the work; ignored when a newer request came.
    void reportEnd(const Work& work);
    /// The decoder went back to the start of its stream.
    void reportRewound();

    bool seekPending() const { return seekFrame() >= 0; }
    int seekFrame() const;
    /// The stream ended for the latest request; never while a seek is pending.
    bool endOfStream() const;

private:
    template <typename Change>
    void update(Change change);

    // Bits 0-31: the seek frame + 1 (0: none); bit 32: the end of the stream;
    // bits 33-63: the generation.
    std::atomic<uint64_t> mWord{0};
};
