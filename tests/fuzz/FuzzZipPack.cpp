#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "foundation/FileSystem.h"
#include "foundation/ZipArchive.h"
#include "system/services/res/ResourcePacks.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The names of the first entries, as listed in the central directory; none
// when the engine would not hand the zip to minizip either.
std::vector<std::string> EntryNames(const std::string& path, int limit)
{
    std::vector<std::string> names;
    std::string problem;
    unzFile zip = static_cast<unzFile>(ph::openArchiveFile(path, &problem));
    if (!zip)
        return names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && int(names.size()) < limit; rc = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.emplace_back(name, std::min<size_t>(info.size_filename, sizeof name - 1));
    }
    ph::closeArchiveHandle(zip);
    return names;
}

void ReadThroughFileSystem(const std::vector<std::string>& names)
{
    ph::FileSystem* fs = ph::FileSystem::instance();
    for (const std::string& name : names) {
        if (ph::IInputStream* in = fs->openForReading(name)) {
            in->data();
            in->Release();
        }
    }
    fs->closeArchive();
}

}  // namespace

// The input as a zip, read the three ways the game reads zips: as a resource
// pack of the system layer (with a password, for encrypted entries), as the
// archive the file system mounts, and as a nested archive (the entry named
// like the zip itself, opened from memory). Each way loads the first entries
// by the names the zip lists.
int FuzzZipPack(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile(fuzz::input::kZipPack, data, size);
    const std::vector<std::string> names = EntryNames(path, 4);

    svc::ResourcePacks packs(fuzz::ScratchDir());
    if (packs.attach(fuzz::input::kZipPack, "veyl")) {
        for (const std::string& name : names) {
            uint32_t loaded = 0;
            void* bytes = packs.load(name.c_str(), &loaded);
            if (bytes)
                fuzz::NoteParsed();
            svc::ResourcePacks::free(bytes);
        }
    }

    ph::FileSystem* fs = ph::FileSystem::instance();
    if (fs->openArchive(fuzz::input::kZipPack, "", false))
        ReadThroughFileSystem(names);
    // Opening a damaged zip costs many small reads; the nested way is tried only
    // when the input can hold the entry it opens.
    const char* nested = fuzz::input::kZipPack;
    if (std::search(data, data + size, nested, nested + std::strlen(nested)) != data + size &&
        fs->openArchive(fuzz::input::kZipPack, "", true))
        ReadThroughFileSystem(names);
    return 0;
}
