#pragma once
// What the fuzz targets share: one scratch folder per process, which the file
// system and the system layer both read from, and quiet logging for fuzzer runs.
#include "platform/audio/AudioDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

class HGE;

namespace fuzz {

// The process's scratch folder under the temporary folder, made on first use
// with the fixed files the targets expect beside their input, and removed at
// exit. Ends in '/'. The file system's root and the system layer's application
// folder point at it.
const std::string& ScratchDir();

// Writes the bytes as the file `name` of the scratch folder; returns its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// The system layer, made once, with its application folder in the scratch folder.
HGE* System();

// An audio device that plays nothing unless asked to mix (a loopback device),
// made once; null where the library has none.
const snd::DevicePtr& SoundDevice();

// Gives back what System(), SoundDevice() and the video library's manager
// hold, so a test run ends without leaks. A fuzzer process simply exits.
void ReleaseEngine();

// Targets call NoteParsed when the engine accepted their input (a texture was
// made, a clip decoded a frame, ...): the replay checks that every valid sample
// gets that far, so a target cannot quietly stop reaching its parser.
void NoteParsed();
int ParsedCount();

// Every log line is still built (so its code runs) but goes nowhere.
void QuietLogging();

// A 24-bit uncompressed BMP of w x h whose pixels are a ramp (picture fixtures).
std::string MakeBmp(int width, int height);

}  // namespace fuzz
