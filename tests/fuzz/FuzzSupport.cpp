/*
 * Keeps the state the fuzz targets share for the whole process: the scratch folder, the system
 * layer, the sound device and the count of accepted inputs. Each is made or changed on demand, and
 * the first call that needs the folder's path also fills the folder and points the file system at
 * it, so no separate setup call is needed. ReleaseEngine gives up the engine objects, while the
 * folder stays until an exit handler removes it. A file or folder that cannot be made ends in an
 * exception, so a target never runs on a stale input.
 */
#include "FuzzSupport.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "system/HGE.h"
#include "video/src/TheoraVideoManager.h"

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fuzz {
namespace {

HGE* gSystem = nullptr;
snd::DevicePtr gSoundDevice;
// Set before the device is opened, so a null result is remembered and the open is not tried again
// for every input.
bool gSoundDeviceTried = false;
int gParsed = 0;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string MakeScratchDir()
{
    // mkdtemp writes the unique name over the X's in place, so it needs a writable string, and
    // pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "veyl-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder under " + pattern);
    const std::string dir = pattern + "/";
    std::filesystem::create_directory(dir + "fonts");
    std::filesystem::create_directory(dir + "pictures");
    // The alpha partner of the picture input, of another size than most inputs
    // so that the merge scales; and a page that font inputs may name.
    WriteFile(dir + "pictures/picture.alpha.jpg", MakeBmp(3, 5));
    WriteFile(dir + "fonts/page.bmp", MakeBmp(16, 16));
    ph::FileSystem::instance()->setRoot(dir);
    return dir;
}

void RemoveScratchDir()
{
    // The overload with an error code does not throw on a failed removal; an exception leaving an
    // exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

// Writes the low `count` bytes of value, lowest first, as BMP headers need: 114 in 4 bytes becomes
// 72 00 00 00 in hex.
void Put(std::string& bytes, size_t at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

const std::string& ScratchDir()
{
    // MakeScratchDir must not call ScratchDir or WriteScratchFile, as that would re-enter this
    // initialisation; it works with its own local path.
    static const std::string dir = MakeScratchDir();
    // Registered once the name exists, so it runs before the name is destroyed.
    static const bool removedAtExit = std::atexit(RemoveScratchDir) == 0;
    (void)removedAtExit;
    return dir;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // An empty input may come with a null pointer, so fwrite is skipped; "wb" has already emptied
    // the file left by the previous input.
    const bool complete = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; it also flushes, so
    // its failure means lost bytes.
    if (std::fclose(f) != 0 || !complete)
        throw std::runtime_error("cannot write " + path);
    return path;
}

HGE* System()
{
    if (!gSystem) {
        gSystem = hgeCreate();
        gSystem->System_SetStateString(HGE_APPPATH, ScratchDir().c_str());
    }
    return gSystem;
}

const snd::DevicePtr& SoundDevice()
{
    if (!gSoundDeviceTried) {
        gSoundDeviceTried = true;
        gSoundDevice = snd::OpenLoopbackDevice(44100);
    }
    return gSoundDevice;
}

void ReleaseEngine()
{
    if (gSoundDevice)
        gSoundDevice->close();
    // gSoundDeviceTried stays true, so SoundDevice() returns null from here on, whereas System()
    // would make a new layer.
    gSoundDevice.reset();
    delete TheoraVideoManager::getSingletonPtr();
    if (gSystem)
        gSystem->Release();
    gSystem = nullptr;
}

void NoteParsed() { ++gParsed; }
int ParsedCount() { return gParsed; }

void QuietLogging()
{
    // Lives as long as the process: a fuzzer leaves by exit() from any place.
    static log4cplus::Initializer* library = new log4cplus::Initializer;
    (void)library;
    gLogFilePath = ScratchDir() + "Log.log";
    gLogLevel = 4;
    initLogging();
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // Done after initLogging() so that appenders it put on the root logger go too. The null
    // appender keeps log4cplus from warning that the root has none.
    root.removeAllAppenders();
    root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
}

std::string MakeBmp(int width, int height)
{
    // BMP rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes, padded to 12, and width
    // 16 gives 48, which stays.
    const int row = (width * 3 + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(row * height);
    // 54 is the 14-byte file header plus the 40-byte info header. Zero fill covers the row padding
    // and the fields not set below, among them compression, where 0 means none.
    std::string bytes(54 + pixels, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put(bytes, 2, 54 + pixels, 4);
    Put(bytes, 10, 54, 4);  // pixel data offset
    Put(bytes, 14, 40, 4);  // info header size
    Put(bytes, 18, static_cast<uint32_t>(width), 4);
    Put(bytes, 22, static_cast<uint32_t>(height), 4);
    Put(bytes, 26, 1, 2);   // planes
    Put(bytes, 28, 24, 2);  // bits per pixel
    Put(bytes, 34, pixels, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bytes[54 + y * row + x * 3 + c] = static_cast<char>((x * 40 + y * 20 + c * 60) & 0xFF);
    return bytes;
}

}  // namespace fuzz
