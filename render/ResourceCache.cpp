/*
 * Hands out textures and fonts by name, loading each on first request and keeping a counted
 * reference, so callers get borrowed pointers. Texture failures are remembered with the state of
 * the file involved, which GetTexture compares before it tries to decode again. Fonts have no
 * failure path: whatever the constructor yields is cached.
 */
#include "render/ResourceCache.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"

#include <sys/stat.h>

namespace pr {

namespace {

ResourceCache* gCache = nullptr;

// What stands under a file's name now: its device, inode, size and time of
// change, or nothing.
std::string fileState(const ph::string& file)
{
    const ph::string path = ph::resolveExistingPath(ph::FileSystem::instance()->fullPath(file, false));
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::string();
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

ResourceCache::ResourceCache()
{
    gCache = this;
    Font* font = new Font("data/fonts/SystemFont.fnt");
    fonts_["SystemFont"] = font;
    // The map entry holds its own reference, so the one from creation is given up.
    font->Release();
}

ResourceCache::~ResourceCache()
{
    Clear();
    if (gCache == this)
        gCache = nullptr;
}

ResourceCache* ResourceCache::Instance()
{
    return gCache;
}

Texture* ResourceCache::GetTexture(const ph::string& name)
{
    // The lookup creates an empty entry for a new name. The reference stays valid while loading
    // because map insertions do not move elements.
    ph::Pointer<Texture>& entry = textures_[name];
    if (entry)
        return entry.get();
    auto failed = failures_.find(name);
    // A failure without a file skips this comparison, so a missing picture is searched for on
    // every request.
    if (failed != failures_.end() && !failed->second.file.empty() &&
        fileState(failed->second.file) == failed->second.state)
        return nullptr;  // the same file that did not load
    ph::string file;
    Texture* tex = LoadTexture(name, ph::string(), &file);
    // A texture object without a native texture counts as a failure and is released below.
    if (tex && tex->GetNativeTexture()) {
        entry = tex;
        tex->Release();
        failures_.erase(name);
        return entry.get();
    }
    if (tex)
        tex->Release();
    // A file that exists but does not load has had its own error line, with the reason.
    const bool reported = failed != failures_.end() && failed->second.file.empty() && file.empty();
    if (file.empty() && !reported) {
        std::string reason;
        ph::resolveRegularFile(ph::FileSystem::instance()->fullPath(ph::normalizePathSeparators(name), false), reason);
        PH_LOG(0) << "Picture " << name << " not loaded: " << reason;
    }
    // Recorded after the load, so the next request compares against the file as it stands now.
    failures_[name] = Failure{file, file.empty() ? std::string() : fileState(file)};
    return nullptr;
}

Font* ResourceCache::GetFont(const ph::string& name)
{
    ph::Pointer<Font>& entry = fonts_[name];
    if (!entry) {
        Font* font = new Font(name);
        entry = font;
        font->Release();
    }
    return entry.get();
}

void ResourceCache::Clear()
{
    textures_.clear();
    failures_.clear();
    fonts_.clear();
}

// Fonts stay cached. Dropping the failures too lets each name be tried, and logged, afresh.
void ResourceCache::ClearTextures()
{
    textures_.clear();
    failures_.clear();
}

}  // namespace pr
