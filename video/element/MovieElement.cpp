#include "video/element/MovieElement.h"

#include "audio/AudioManager.h"
#include "audio/AudioTrack.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "render/Texture.h"
#include "system/HGE.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <sstream>
#include <thread>

namespace wf {

namespace {

constexpr int kPrecachedFrames = 10;
constexpr int kBytesPerPixel = 4;

}  // namespace

float MovieElement::firstFrameTimeout_ = 5.0f;

MovieElement::MovieElement()
{
    SetHitTestBoundsOnly(true);
}

MovieElement::~MovieElement()
{
    StopMovie();
}

ph::string MovieElement::ResolveMoviePath(const ph::string& path)
{
    ph::string joined = ph::normalizePathSeparators(path);
    if (joined.empty())
        return joined;
    if (joined[0] != '/') {
        ph::string root = ph::FileSystem::instance()->root();
        if (!root.empty() && root.back() != '/')
            root += '/';
        joined = root + joined;
    }
    ph::string resolved = ph::resolveExistingPath(joined);
    return resolved.empty() ? joined : resolved;
}

MovieElement::FirstFrame MovieElement::WaitForFirstFrame(TheoraVideoClip* clip, float seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds > 0.0f ? seconds : 0.0f);
    for (;;) {
        if (clip->getNumReadyFrames() > 0)
            return FirstFrame::Ready;
        if (clip->getNumFrames() == 0)
            return FirstFrame::NoPicture;  // no video stream: no frame will ever come
        // The decoder reached the end without a frame for the latest request
        // (never reported while a seek is pending) and will not go on.
        if (clip->isEndOfFile() && !clip->getAutoRestart() && clip->getNumReadyFrames() == 0)
            return FirstFrame::NoPicture;
        if (Clock::now() >= end)
            return FirstFrame::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MovieElement::CopyFrame(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcStride,
                             int rows)
{
    if (!dst || !src || dstWidth <= 0 || dstHeight <= 0 || srcStride <= 0 || rows <= 0)
        return;
    const size_t n = static_cast<size_t>(std::min(rows, dstHeight));
    const size_t srcRow = static_cast<size_t>(srcStride) * kBytesPerPixel;
    const size_t dstRow = static_cast<size_t>(dstWidth) * kBytesPerPixel;
    if (srcRow == dstRow) {
        std::memcpy(dst, src, n * srcRow);
        return;
    }
    const size_t copied = std::min(srcRow, dstRow);
    for (size_t row = 0; row < n; ++row)
        std::memcpy(dst + row * dstRow, src + row * srcRow, copied);
}

void MovieElement::PlayMovie(const ph::string& video, const ph::string& audio, bool alpha)
{
    if (clip_ || soundTrack_)
        StopMovie();
    videoName_ = video;
    audioName_ = audio;

    TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr();
    if (!manager) {
        PH_LOG(0) << "Movie " << video << " not played: there is no video manager.";
        THEORA_THROW("No video manager to play video file: " + video);
    }
    // The movie is read from its file as the decoder needs it, never whole: a
    // movie file may be any size. Throws when the file cannot be read; the
    // manager deletes the source when the clip cannot be made.
    alpha_ = alpha;
    try {
        TheoraDataSource* source = OpenSource(ResolveMoviePath(video));
        clip_ = manager->createVideoClip(source, alpha ? TH_BGRA : TH_BGRX, kPrecachedFrames, false);
    } catch (const _TheoraGenericException& e) {
        // The script may catch the error; the log says why whatever it does.
        PH_LOG(0) << "Movie " << video << " not played: " << e.getErrorText();
        throw;
    }
    clipManager_ = manager;
    clip_->setAutoRestart(repeat_);

    if (!audio.empty()) {
        soundTrack_ = AudioManager::Instance()->addMovieTrack(audio);
        if (soundTrack_) {
            soundTrack_->SetVolume(volume_);
            soundTrack_->SetRepeat(false);
            soundTrack_->Play();
        }
    }

    clip_->seek(0);
    const FirstFrame first = WaitForFirstFrame(clip_, firstFrameTimeout_);
    if (first != FirstFrame::Ready) {
        const std::string name = clip_->getName();
        const bool seekPending = clip_->isSeekPending();
        StopMovie();
        if (first == FirstFrame::NoPicture) {
            PH_LOG(0) << "Movie " << video << " not played: no frame decoded from " << name << ".";
            THEORA_THROW("No frame decoded from video file: " + video);
        }
        // The engine's own delay, not the file's fault: say which step it did not get to.
        std::ostringstream why;
        const int workers = manager->getNumWorkerThreads();
        why << "the video decoders (" << workers << (workers == 1 ? " worker) " : " workers) ")
            << (seekPending ? "did not carry out its seek to the start" : "decoded no frame of it") << " within "
            << firstFrameTimeout_ << " s";
        PH_LOG(0) << "Movie " << video << " not played: " << why.str() << "; the file " << name
                  << " may well be sound.";
        THEORA_THROW("No first frame in time for video file: " + video + " (" + why.str() + ")");
    }
    CreateVideoTexture();
    elapsedTime_ = 0.0f;
    endingReported_ = false;
    // The first frame, without looking for the end: the script has not had
    // the chance to set its finish function yet.
    Advance(0.0f);
}

TheoraDataSource* MovieElement::OpenSource(const ph::string& path)
{
    return new TheoraFileDataSource(path);
}

void MovieElement::StopMovie()
{
    if (clip_)
        DestroyClip();
    if (soundTrack_) {
        soundTrack_->Stop();
        soundTrack_.reset();
    }
    trackPausedByStop_ = false;
}

bool MovieElement::IsPlaying()
{
    return clip_ && !clip_->isPaused() && !clip_->isDone();
}

void MovieElement::SetRepeat(bool repeat)
{
    repeat_ = repeat;
    if (clip_)
        clip_->setAutoRestart(repeat);
}

void MovieElement::setVolume(float volume)
{
    volume_ = volume;
}

void MovieElement::Seek(float seconds)
{
    if (clip_) {
        clip_->seek(seconds);
        endingReported_ = false;  // the next end is a new one
    }
}

void MovieElement::Resume()
{
    if (clip_)
        clip_->play();
}

void MovieElement::Stop()
{
    SpriteElement::Stop();
    // Paused rather than stopped: a stop rewinds, and the picture goes on where it was.
    if (soundTrack_ && soundTrack_->IsPlaying()) {
        soundTrack_->Pause();
        trackPausedByStop_ = true;
    }
}

void MovieElement::Go()
{
    SpriteElement::Go();
    if (soundTrack_ && trackPausedByStop_) {
        soundTrack_->Play();
        // Counts as updated: the audio manager must not pause it again before
        // the element's next update.
        AudioManager::Instance()->MovieUpdated(soundTrack_.get());
    }
    trackPausedByStop_ = false;
}

void MovieElement::DestroyClip()
{
    TheoraVideoClip* clip = clip_;
    clip_ = nullptr;
    texture_.reset();
    if (TheoraVideoManager::getSingletonPtr() != clipManager_)
        return;  // its manager is gone, and the clip with it
    // No stop first: its seek to the start would only send a worker into a
    // clip that is about to go.
    clipManager_->destroyVideoClip(clip);
    clipManager_ = nullptr;
}

void MovieElement::CreateVideoTexture()
{
    const int w = clip_->getWidth();
    const int h = clip_->getHeight();
    texture_.reset();
    pr::Renderer* renderer = pr::Renderer::Instance();
    pr::Texture* texture = renderer ? renderer->CreateWhiteTexture(w, h) : nullptr;
    auto* video = dynamic_cast<pr::VideoTexture*>(texture);
    if (!video) {
        if (texture)
            texture->Release();
        PH_LOG(0) << "Movie " << videoName_ << ": no video texture of " << w << " x " << h
                  << "; its frames are not shown.";
        return;
    }
    texture_ = video;
    video->Release();
    auto* animation = new pr::Animation(video, 1, 0.0f, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    SetAnimation(animation);
    animation->Release();
}

void MovieElement::ShowFrame()
{
    TheoraVideoFrame* frame = clip_->getNextFrame();
    if (!frame)
        return;
    if (!texture_) {
        clip_->popFrame();  // nothing to show it in; the movie still runs to its end
        return;
    }
    uint8_t* pixels = texture_->Lock(pr::IntRect(), pr::LOCK_WRITE);
    if (!pixels)
        return;  // tried again next frame
    const int stride = frame->getStride();
    int rows = frame->getHeight();
    if (stride > 0) {
        // Never read past the frame's own buffer.
        const size_t rowBytes = static_cast<size_t>(stride) * kBytesPerPixel;
        rows = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(rows, 0)),
                                                 frame->getBufferSize() / rowBytes));
    }
    CopyFrame(pixels, texture_->GetWidth(), texture_->GetHeight(), frame->getBuffer(), stride, rows);
    texture_->Unlock();
    clip_->popFrame();
}

void MovieElement::Finish()
{
    // A copy: the function may replace itself ("SetOnFinish") or chain the next movie.
    boost::function<void()> onFinish = onFinish_;
    if (!onFinish)
        return;
    ph::Pointer<MovieElement> self(this);
    try {
        onFinish();
    } catch (const std::exception& e) {
        PH_LOG(0) << "Movie " << videoName_ << ": the finish function failed: " << e.what();
    } catch (...) {
        PH_LOG(0) << "Movie " << videoName_ << ": the finish function failed.";
    }
}

void MovieElement::Advance(float dt)
{
    // The track's own volume; the audio manager applies the music volume on top.
    if (soundTrack_ && soundTrack_->GetVolume() != ClampVolume(volume_))
        soundTrack_->SetVolume(volume_);
    clip_->update(dt);
    ShowFrame();
}

bool MovieElement::update(float dt)
{
    // The sound plays on while the picture is updated, also after its end.
    if (soundTrack_)
        AudioManager::Instance()->MovieUpdated(soundTrack_.get());
    if (!clip_ || clip_->isPaused())
        return true;
    if (!clip_->isDone())
        Advance(dt);
    // Also a clip that became done between updates (sought to its end or past
    // it, with no frame left to show) ends here: its finish must not be lost.
    if (clip_ && clip_->isDone() && !clip_->getAutoRestart()) {
        clip_->pause();
        if (!endingReported_) {
            endingReported_ = true;
            Finish();
        }
    }
    return true;
}

void MovieElement::render()
{
    if (!animation_ || !texture_)
        return;
    hgeQuad quad;
    if (!BuildQuad(&quad))
        return;
    HGE* hge = pr::AcquireSystem();
    if (!hge)
        return;
    hge->Gfx_RenderVideoQuad(&quad, texture_.get());
    hge->Release();
}

}  // namespace wf
