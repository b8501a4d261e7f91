#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/SpriteElement.h"

#include <boost/function.hpp>

#include <cstddef>
#include <cstdint>

class TheoraDataSource;
class TheoraVideoClip;
class TheoraVideoManager;

namespace pr {
class VideoTexture;
}

namespace wf {

class AudioTrack;

// A sprite element that plays a movie: owns its video clip (created and
// destroyed through the video manager), the video texture each due frame is
// copied into, a reference to its own sound track (played at the music
// volume, shared with no other movie), and the function called once each time
// the movie reaches its end, after its last frame has been shown for its time.
//
// Main thread only. Its update replaces the sprite element's: children are not
// updated and the animation is not advanced. The sound track is paused while
// the element is not updated (its screen or a parent stopped) and plays on
// when it is again.
class MovieElement : public SpriteElement {
public:
    MovieElement();
    ~MovieElement() override;

    bool update(float dt) override;
    void render() override;
    // Pauses the sound track (keeping its place) along with the element.
    void Stop() override;
    // Plays the sound track again when Stop paused it.
    void Go() override;

    // Starts a movie. The video path is relative to the application folder;
    // '\' separates folders and letter case need not match. The audio file,
    // when named, plays in a track of the movie's own. Throws
    // _TheoraGenericException when the file cannot be opened or read as a
    // movie, or when no first frame comes in time; the element is then empty.
    // Its end is never reported inside the call, so a finish function set
    // right after it runs even for a one-frame movie.
    void PlayMovie(const ph::string& video, const ph::string& audio, bool alpha);
    void StopMovie();
    bool IsPlaying();
    void SetRepeat(bool repeat);
    bool GetRepeat() const { return repeat_; }
    // The sound track's volume, from the next update on.
    void setVolume(float volume);
    float GetVolume() const { return volume_; }
    // The clip's seek; nothing without a clip.
    void Seek(float seconds);
    // The clip's clock runs again (after the end, or after a seek); nothing
    // without a clip.
    void Resume();
    // Replaces any earlier function; an empty one clears it.
    void SetOnFinish(const boost::function<void()>& onFinish) { onFinish_ = onFinish; }

    TheoraVideoClip* GetClip() const { return clip_; }
    pr::VideoTexture* GetVideoTexture() const { return texture_.get(); }
    AudioTrack* GetSoundTrack() const { return soundTrack_.get(); }
    const ph::string& GetVideoName() const { return videoName_; }
    const ph::string& GetAudioName() const { return audioName_; }
    bool GetAlpha() const { return alpha_; }

    // How long PlayMovie waits for the workers to decode the first frame.
    static void SetFirstFrameTimeout(float seconds) { firstFrameTimeout_ = seconds; }
    static float GetFirstFrameTimeout() { return firstFrameTimeout_; }

    enum class FirstFrame {
        Ready,
        NoPicture,  // the file gave no frame: no video stream, or its end came first
        TimedOut,   // the decoders gave none within the time; the file may be fine
    };
    // Polls every millisecond until the clip has a ready frame, it can have
    // none, or `seconds` have passed.
    static FirstFrame WaitForFirstFrame(TheoraVideoClip* clip, float seconds);
    // Copies `rows` rows of `srcStride` pixels (4 bytes each) into a surface of
    // `dstWidth` x `dstHeight` pixels: at most the surface's width of each row
    // and at most its height of rows, so a wider or taller frame never writes
    // past the surface.
    static void CopyFrame(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcStride,
                          int rows);
    // The on-disk path of a movie named by a script: resolved against the
    // application folder, the joined path itself when no file matches.
    static ph::string ResolveMoviePath(const ph::string& path);

protected:
    // The bytes of the movie at that path, read as the decoder asks for them.
    // Tests put a source of their own in between.
    virtual TheoraDataSource* OpenSource(const ph::string& path);

private:
    void DestroyClip();
    void CreateVideoTexture();
    void ShowFrame();
    void Finish();
    // The clip's clock and picture, and the sound track's volume.
    void Advance(float dt);

    boost::function<void()> onFinish_;
    ph::Pointer<pr::VideoTexture> texture_;
    ph::Pointer<AudioTrack> soundTrack_;
    bool repeat_ = false;
    ph::string videoName_;
    ph::string audioName_;
    float elapsedTime_ = 0.0f;
    float volume_ = 0.0f;
    TheoraVideoClip* clip_ = nullptr;
    // The manager that made the clip: a manager deletes its clips when it
    // goes, so a clip of an earlier one is never handed to the current one.
    TheoraVideoManager* clipManager_ = nullptr;
    bool alpha_ = false;
    bool trackPausedByStop_ = false;
    // The finish function has run for the clip's current ending; a seek or a
    // new movie starts another.
    bool endingReported_ = false;

    static float firstFrameTimeout_;
};

}  // namespace wf
