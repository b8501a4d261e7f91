// Video playback library: the audio side of a clip (inactive unless a factory is set).
#pragma once

class TheoraVideoClip;

// Receives a clip's decoded audio. A clip owns the interface it is given.
class TheoraAudioInterface
{
public:
    TheoraAudioInterface(TheoraVideoClip* owner, int nChannels, int freq)
        : mFreq(freq), mNumChannels(nChannels), mClip(owner)
    {
    }
    virtual ~TheoraAudioInterface() {}
    /// Interleaved samples; count is samples × channels.
    virtual void insertSamples(float* data, int count) = 0;

    int mFreq;
    int mNumChannels;
    TheoraVideoClip* mClip;
};

// Makes the audio interface of each clip that has a Vorbis stream. Not owned by the manager.
class TheoraAudioInterfaceFactory
{
public:
    virtual TheoraAudioInterface* createAudioInterface(TheoraVideoClip* owner, int nChannels, int freq) = 0;

protected:
    ~TheoraAudioInterfaceFactory() {}
};

// One block of interleaved samples.
struct TheoraAudioPacket
{
    float* pcm;
    int numSamples;  // samples × channels
    TheoraAudioPacket* next;
};

// Decoded audio waiting for the interface, oldest first. Owns the packets.
class TheoraAudioPacketQueue
{
public:
    TheoraAudioPacketQueue() {}
    ~TheoraAudioPacketQueue();
    TheoraAudioPacketQueue(const TheoraAudioPacketQueue&) = delete;
    TheoraAudioPacketQueue& operator=(const TheoraAudioPacketQueue&) = delete;

    /// Seconds of audio queued.
    float getAudioPacketQueueLength();
    /// Appends a packet, taking the array (allocated with new[]).
    void _addAudioPacket(float* data, int numSamples);
    /// Copies samples × channels values from per-channel arrays, interleaved, scaled by a gain below 1.
    void addAudioPacket(float** buffer, int numSamples, float gain);
    void addAudioPacket(float* buffer, int numSamples, float gain);
    /// Detaches and returns the first packet, or none.
    TheoraAudioPacket* popAudioPacket();
    void destroyAudioPacket(TheoraAudioPacket* p);
    void destroyAllAudioPackets();
    /// Hands every packet in order to the interface and destroys it.
    void flushAudioPackets(TheoraAudioInterface* audioInterface);

protected:
    int mAudioFrequency = 0;
    int mNumAudioChannels = 0;
    TheoraAudioPacket* mTheoraAudioPacketQueue = nullptr;
};
