#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "video/src/Theora/TheoraVideoClip_Theora.h"
#include "video/src/TheoraAudioInterface.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraVideoManager.h"

#include <memory>

namespace {

// Takes a clip's decoded sound and drops it.
class DroppedAudio : public TheoraAudioInterface {
public:
    using TheoraAudioInterface::TheoraAudioInterface;
    void insertSamples(float*, int) override {}
};

// Makes a DroppedAudio for every clip with a Vorbis track; owns nothing.
class DroppedAudioFactory : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createAudioInterface(TheoraVideoClip* owner, int channels, int rate) override
    {
        return new DroppedAudio(owner, channels, rate);
    }
};

// The library's manager, made once: with an audio factory, clips decode their
// Vorbis track as well. Its one worker never gets these clips.
void EnsureManager()
{
    static DroppedAudioFactory factory;
    if (TheoraVideoManager::getSingletonPtr())
        return;
    TheoraVideoManager::setLogFunction([](std::string) {});
    TheoraVideoManager* manager = new TheoraVideoManager(1);
    manager->setAudioInterfaceFactory(&factory);
}

}  // namespace

// The input as a movie file read as movie elements read theirs (from the file,
// as the decoder asks), opened as a clip (headers, sizes, length) and decoded
// on this thread for its first frames and their sound, the way the manager
// decodes the first frame of a new clip. Odd-sized inputs play in the alpha
// layout (the right half is alpha).
int FuzzTheora(const uint8_t* data, size_t size)
{
    EnsureManager();
    const std::string path = fuzz::WriteScratchFile(fuzz::input::kTheora, data, size);
    try {
        TheoraDataSource* source = new TheoraFileDataSource(path);
        const TheoraOutputMode mode = size % 2 ? TH_BGRA : TH_BGRX;
        std::unique_ptr<TheoraVideoClip_Theora> clip(new TheoraVideoClip_Theora(source, mode, 2, false));
        clip->openStream(source);
        for (int frame = 0; frame < 4; ++frame) {
            clip->decodeNextFrame();
            if (clip->getFrameQueue()->getFirstAvailableFrame()) {
                fuzz::NoteParsed();
                clip->popFrame();
            }
        }
    } catch (const _TheoraGenericException&) {
        // A refused file: the movie element logs it and plays nothing.
    }
    return 0;
}
