/*
 * Opens an OpenAL device, either audible or rendered on request, makes its context current and
 * runs the thread that keeps streamed sounds fed. Sounds register themselves through add() and
 * leave through remove(); in between, streamLoop() calls service() on them in repeated passes. Two
 * locks split the work: mutex_ covers the sound list and the pass count, wakeMutex_ covers the
 * sleep between passes. Where both are held, mutex_ is taken first. close() has to stop the thread
 * before any OpenAL object is torn down.
 */
#include "platform/audio/OpenALDevice.h"
#include "foundation/Log.h"
#include "foundation/RunSwitches.h"
#include "platform/desktop/CrashHandler.h"
#include <AL/alext.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace snd {
namespace {

// How often the streaming thread looks at its queues when nobody wakes it; far
// shorter than the ~0.7 s a full queue lasts.
constexpr std::chrono::milliseconds kStreamTick(15);

ALCdevice* openLoopback()
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

// Takes over the device: it is closed here on failure, so callers just pass the result on. The
// context has to be current before ALDevice is built, because the constructor starts a thread
// whose passes make OpenAL calls.
DevicePtr makeDevice(ALCdevice* device, const ALCint* attributes, bool loopback)
{
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        PH_LOG(1) << "Audio: cannot create a context on the output device";
        alcCloseDevice(device);
        return nullptr;
    }
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_shared<ALDevice>(device, context, loopback);
}

}  // namespace

ALenum formatForChannels(int channels)
{
    switch (channels) {
    case 1: return AL_FORMAT_MONO16;
    case 2: return AL_FORMAT_STEREO16;
    // Layouts beyond stereo are extensions, looked up by name at run time. The sounds' init()
    // refuses both 0 and -1, so an unknown layout fails when the sound is opened.
    case 4: return alGetEnumValue("AL_FORMAT_QUAD16");
    case 6: return alGetEnumValue("AL_FORMAT_51CHN16");
    case 7: return alGetEnumValue("AL_FORMAT_61CHN16");
    case 8: return alGetEnumValue("AL_FORMAT_71CHN16");
    default: return 0;
    }
}

DevicePtr OpenDevice(const char* name, const char* /*parameters*/)
{
    // A headless run must never wait on a sound server: it gets the silent driver
    // unless the caller chose one.
    if (ph::IsHeadlessRun())
        setenv("ALSOFT_DRIVERS", "null", 0);
    ALCdevice* device = alcOpenDevice(name);
    if (!device)
        return nullptr;
    return makeDevice(device, nullptr, false);
}

DevicePtr OpenLoopbackDevice(int sampleRate)
{
    ALCdevice* device = openLoopback();
    if (!device)
        return nullptr;
    // No limiter and no HRTF, so rendered samples are the plain sum of the gains.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate,
                                 ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 0};
    return makeDevice(device, attributes, true);
}

ALDevice::ALDevice(ALCdevice* device, ALCcontext* context, bool loopback)
    : device_(device), context_(context), loopback_(loopback), tickMs_(static_cast<int>(kStreamTick.count()))
{
    // The output limit is the sum of both kinds: 255 mono and 1 stereo sources give 256 voices. If
    // both queries leave 0, the pool keeps its own limit.
    ALCint mono = 0, stereo = 0;
    alcGetIntegerv(device_, ALC_MONO_SOURCES, 1, &mono);
    alcGetIntegerv(device_, ALC_STEREO_SOURCES, 1, &stereo);
    if (mono > 0 || stereo > 0)
        voices_.setOutputLimit(mono + stereo);
    // Started last, since the loop uses the locks, the list and the tick at once.
    thread_ = std::thread(&ALDevice::streamLoop, this);
}

ALDevice::~ALDevice() { close(); }

OutputStreamPtr ALDevice::openSound(const SampleSourcePtr& source, bool streamed)
{
    if (!open_ || !source)
        return nullptr;
    auto self = shared_from_this();
    return streamed ? makeStreamedSound(self, source) : makeBufferedSound(self, source);
}

void ALDevice::close()
{
    if (!open_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        closing_ = true;
    }
    wakeCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The sounds stay listed and call remove() later from their destructors. releaseAL() runs
        // under mutex_, so it must not call add() or remove(), which would deadlock.
        for (ALSound* sound : sounds_)
            sound->releaseAL();
        ++passes_;  // nobody waits for a thread that is gone
    }
    passCv_.notify_all();
    voices_.close();
    if (alcGetCurrentContext() == context_)
        alcMakeContextCurrent(nullptr);
    // The order matters: buffers and voices go while the context still exists, then the context,
    // then the device.
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    open_ = false;
}

bool ALDevice::render(float* out, int frames)
{
    if (!open_ || !loopback_ || !out || frames <= 0)
        return false;
    // Looked up on the first valid call and kept for the process. `out` needs two floats per
    // frame, so 512 frames fill 1024 floats.
    static auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!renderSamples)
        return false;
    renderSamples(device_, out, frames);
    return true;
}

void ALDevice::waitForStreams()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    // The thread holds the lock for a whole pass, so the next pass starts after
    // this call and sees every change the caller made.
    const uint64_t target = passes_ + 1;
    wake();
    // Waiting releases mutex_, which lets the pass run. With passes_ at 7 the target is 8.
    passCv_.wait(lock, [&] { return passes_ >= target || stopping_; });
}

void ALDevice::add(ALSound* sound)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sounds_.push_back(sound);
}

void ALDevice::remove(ALSound* sound)
{
    // Waits for a running pass to end. The caller must not hold its sound's own lock, which
    // service() takes while mutex_ is held.
    std::lock_guard<std::mutex> lock(mutex_);
    sounds_.erase(std::remove(sounds_.begin(), sounds_.end(), sound), sounds_.end());
}

// A streamed sound may call this from service(), with mutex_ held by the pass, so it must not take
// mutex_.
void ALDevice::wake()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        wakeRequested_ = true;
    }
    wakeCv_.notify_all();
}

bool ALDevice::waitForWake()
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeCv_.wait_for(lock, std::chrono::milliseconds(tickMs_.load()),
                     [&] { return closing_ || wakeRequested_; });
    // Cleared before the pass starts, so a request made during that pass brings another one
    // without a sleep.
    wakeRequested_ = false;
    return !closing_;
}

void ALDevice::streamLoop()
{
    desktop::PrepareThreadForCrashReports();  // a stack overflow here is still reported
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            for (ALSound* sound : sounds_)
                sound->service();
            ++passes_;
        }
        passCv_.notify_all();
        if (!waitForWake())
            return;
    }
}

}  // namespace snd
