// Video playback library: the decoded-audio packet queue.
#include "video/src/TheoraAudioInterface.h"

#include <cstddef>

// Keeps decoded audio as a singly linked list of heap packets, appended at the tail and taken from
// the head, so samples leave in the order they came. Each add call stores a new array of
// interleaved floats. A popped packet belongs to the caller, who must give it to
// destroyAudioPacket. Nothing here takes a lock, so callers must serialise access.
TheoraAudioPacketQueue::~TheoraAudioPacketQueue()
{
    destroyAllAudioPackets();
}

float TheoraAudioPacketQueue::getAudioPacketQueueLength()
{
    // Without a stream format the length is zero, which also keeps the division below from
    // dividing by zero.
    if (mAudioFrequency <= 0 || mNumAudioChannels <= 0)
        return 0.0f;
    double total = 0;
    for (TheoraAudioPacket* p = mTheoraAudioPacketQueue; p; p = p->next)
        total += p->numSamples;
    // Packet counts already include the channels, so both factors divide: 88200 values at 44100 Hz
    // stereo last 1 second.
    return static_cast<float>(total / (static_cast<double>(mAudioFrequency) * mNumAudioChannels));
}

void TheoraAudioPacketQueue::_addAudioPacket(float* data, int numSamples)
{
    TheoraAudioPacket* packet = new TheoraAudioPacket{data, numSamples, nullptr};
    if (!mTheoraAudioPacketQueue) {
        mTheoraAudioPacketQueue = packet;
        return;
    }
    TheoraAudioPacket* last = mTheoraAudioPacketQueue;
    while (last->next)
        last = last->next;
    last->next = packet;
}

void TheoraAudioPacketQueue::addAudioPacket(float** buffer, int numSamples, float gain)
{
    if (numSamples <= 0 || mNumAudioChannels <= 0)
        return;
    const int channels = mNumAudioChannels;
    float* data = new float[static_cast<size_t>(numSamples) * channels];
    float* out = data;
    // Stereo comes out as L0 R0 L1 R1. A gain of 1 or more leaves the values unchanged, so it
    // never amplifies.
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = gain < 1.0f ? buffer[c][i] * gain : buffer[c][i];
    _addAudioPacket(data, numSamples * channels);
}

void TheoraAudioPacketQueue::addAudioPacket(float* buffer, int numSamples, float gain)
{
    if (numSamples <= 0 || mNumAudioChannels <= 0)
        return;
    const size_t count = static_cast<size_t>(numSamples) * mNumAudioChannels;
    float* data = new float[count];
    for (size_t i = 0; i < count; ++i)
        data[i] = gain < 1.0f ? buffer[i] * gain : buffer[i];
    _addAudioPacket(data, static_cast<int>(count));
}

TheoraAudioPacket* TheoraAudioPacketQueue::popAudioPacket()
{
    TheoraAudioPacket* packet = mTheoraAudioPacketQueue;
    if (packet) {
        mTheoraAudioPacketQueue = packet->next;
        packet->next = nullptr;
    }
    return packet;
}

void TheoraAudioPacketQueue::destroyAudioPacket(TheoraAudioPacket* p)
{
    if (!p)
        return;
    delete[] p->pcm;
    delete p;
}

void TheoraAudioPacketQueue::destroyAllAudioPackets()
{
    while (TheoraAudioPacket* p = popAudioPacket())
        destroyAudioPacket(p);
}

void TheoraAudioPacketQueue::flushAudioPackets(TheoraAudioInterface* audioInterface)
{
    while (TheoraAudioPacket* p = popAudioPacket()) {
        // With no interface the packets are simply discarded. The array is freed right after the
        // call, so the receiver must copy what it keeps.
        if (audioInterface)
            audioInterface->insertSamples(p->pcm, p->numSamples);
        destroyAudioPacket(p);
    }
}
