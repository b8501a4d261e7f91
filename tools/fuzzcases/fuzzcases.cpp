// fuzzcases: writes the fuzz corpus files that are binary or large, one folder
// per fuzz target: small valid samples of the formats (of every picture format
// the decoder reads), and the files the engine must refuse or cut down
// (pictures claiming 16384 x 16384 or a data chunk of 736 MiB, the pictures
// that crashed, hung or bloated the decoder, a pack entry of 1 GiB, an effect
// with an absurd rate, short and broken records, sounds that closed a
// descriptor twice, held hundreds of megabytes of headers or claimed to be
// endless). The large ones are small to write: deflate turns 1 GiB of zeros
// into 1 MB.
//
//   fuzzcases <output folder>
#include "HostilePictures.h"
#include "HostileSounds.h"
#include "OversizedFiles.h"
#include "PictureSamples.h"
#include "foundation/FileStreams.h"
#include "foundation/InputLimits.h"
#include "foundation/Profile.h"

#include <minizip/zip.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// ---- pictures

// The side the large pictures claim: beyond every limit of the engine.
const int kHugeSide = 16384;

std::vector<uint8_t> Gradient(int w, int h)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>(x * 50 + y * 30 + c * 70);
    return rgba;
}

bool Pictures(const std::string& dir)
{
    bool ok = true;
    const std::vector<uint8_t> rgba = Gradient(4, 3);
    ok &= stbi_write_png((dir + "sample-4x3.png").c_str(), 4, 3, 4, rgba.data(), 4 * 4) != 0;
    ok &= stbi_write_jpg((dir + "sample-4x3.jpg").c_str(), 4, 3, 4, rgba.data(), 80) != 0;
    ok &= stbi_write_bmp((dir + "sample-4x3.bmp").c_str(), 4, 3, 4, rgba.data()) != 0;
    ok &= stbi_write_tga((dir + "sample-4x3.tga").c_str(), 4, 3, 4, rgba.data()) != 0;
    ok &= WriteFile(dir + "bmp-16384-header.bmp", test::BmpHeader(kHugeSide, kHugeSide));
    ok &= WriteFile(dir + "jpeg-16384-header.jpg", test::JpegHeader(kHugeSide, kHugeSide));
    ok &= WriteFile(dir + "not-a-picture.png", Bytes("\x89PNG\r\n\x1a\nthis is no picture", 26));
    ok &= WriteFile(dir + "png-16384-zeros.png", test::PngOfZeros(kHugeSide, kHugeSide));
    ok &= WriteFile(dir + "png-idat-771751957.png", test::PngClaimingData(771751957));
    for (const test::PictureSample& sample : test::PictureSamples(8, 6))
        ok &= WriteFile(dir + "sample-" + sample.name, sample.bytes);
    for (const test::HostilePictureFile& file : test::HostilePictureFiles())
        ok &= WriteFile(dir + file.file, file.bytes());
    return ok;
}

// ---- sounds

bool Sounds(const std::string& dir)
{
    bool ok = true;
    for (const test::HostileSoundFile& file : test::HostileSoundFiles())
        ok &= WriteFile(dir + file.file, file.bytes());
    return ok;
}

// ---- zip packs

// One entry of a zip to write: its name, its bytes, stored or deflated.
struct Entry {
    std::string name;
    Bytes bytes;
    bool deflate;
};

bool WriteZip(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        ok &= zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  e.deflate ? Z_DEFLATED : 0, e.deflate ? 9 : 0) == ZIP_OK;
        ok &= zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) == ZIP_OK;
        ok &= zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok &= zipClose(zip, nullptr) == ZIP_OK;
    return ok;
}

bool ReadFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

bool Packs(const std::string& dir)
{
    bool ok = true;
    const Bytes text = "[HGESTRINGTABLE]\nTITLE = \"Veylmoor\"\n";
    ok &= WriteZip(dir + "sample-stored.zip", {{"strings.txt", text, false}, {"data/empty.txt", Bytes(), false}});
    ok &= WriteZip(dir + "sample-deflated.zip", {{"data/Strings.TXT", text + text + text, true}});
    // The file system's nested archive: the entry named like the zip is a zip.
    Bytes inner;
    ok &= ReadFile(dir + "sample-stored.zip", inner);
    ok &= WriteZip(dir + "sample-nested.zip", {{"pack.zip", inner, true}, {"strings.txt", text, true}});
    test::WriteZipOfZeros(dir + "zip-1gib-zeros.zip", "zeros.bin", uint64_t(1) << 30);
    return ok;
}

// ---- particle records: 128 little-endian bytes

// One effect record, built field by field.
struct Effect {
    Bytes bytes = Bytes(128, '\0');
    Effect& I32(int at, int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Effect& F32(int at, float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(at, bits);
    }
};

// Emission, lifetime, particle life, direction, spread, speed, gravity, sizes
// start/end/variation, start and end colour, at their record offsets.
Effect MakeEffect(int32_t emission, float lifetime, float sizeStart, float sizeEnd)
{
    Effect e;
    e.I32(4, emission).F32(8, lifetime).F32(12, 1.0f).F32(16, 2.0f).F32(20, 0.0f).F32(24, 0.5f);
    e.F32(32, 40.0f).F32(36, 80.0f).F32(40, 10.0f).F32(44, 20.0f);
    e.F32(64, sizeStart).F32(68, sizeEnd).F32(72, 0.5f).F32(80, 3.0f);
    for (int c = 0; c < 4; ++c)
        e.F32(88 + 4 * c, 1.0f).F32(104 + 4 * c, c == 3 ? 0.0f : 0.5f);
    return e;
}

bool Particles(const std::string& dir)
{
    bool ok = true;
    ok &= WriteFile(dir + "sample-burst.psi", MakeEffect(200, 0.5f, 0.5f, 1.0f).bytes);
    ok &= WriteFile(dir + "sample-endless.psi", MakeEffect(50, -1.0f, 1.0f, 0.25f).bytes);
    ok &= WriteFile(dir + "emission-33554492.psi", MakeEffect(33554492, -1.0f, 80.0f, 160.0f).bytes);
    ok &= WriteFile(dir + "short.psi", MakeEffect(50, -1.0f, 1.0f, 1.0f).bytes.substr(0, 40));
    return ok;
}

// ---- save profiles, written by the engine's own writer

bool Profile(const std::string& path, bool trailer)
{
    ph::FileWriter out(path);
    out.setTrailer(trailer);
    bool ok = ph::writeString(&out, "player") && ph::writePair(&out, "level", 3.0f) &&
              ph::writePair(&out, "volume", 0.75f) && ph::writeNumber(&out, -1.5f) && ph::writeString(&out, "");
    return out.close() && ok;
}

bool Profiles(const std::string& dir)
{
    // One byte beyond the limit on saves: refused before it is read.
    return Profile(dir + "sample-trailer.sav", true) && Profile(dir + "sample-plain.sav", false) &&
           WriteFile(dir + "over-the-limit.sav", Bytes(limits::kMaxProfileBytes + 1, '\x01'));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzcases <output folder>\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    struct Folder {
        const char* name;
        bool (*write)(const std::string&);
    };
    const Folder folders[] = {{"picture", Pictures}, {"zip_pack", Packs}, {"particle", Particles}, {"profile", Profiles},
                              {"sound", Sounds}};
    for (const Folder& f : folders) {
        const std::string dir = out + f.name + "/";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        bool written = !ec;
        try {
            written = written && f.write(dir);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fuzzcases: %s\n", e.what());
            written = false;
        }
        if (!written) {
            std::fprintf(stderr, "fuzzcases: writing %s failed\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
