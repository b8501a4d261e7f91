#include "render/ResourceCache.h"

#include "foundation/Log.h"

namespace pr {

namespace {
ResourceCache* gCache = nullptr;
}

ResourceCache::ResourceCache()
{
    gCache = this;
    Font* font = new Font("data/fonts/SystemFont.fnt");
    fonts_["SystemFont"] = font;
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
    ph::Pointer<Texture>& entry = textures_[name];
    if (entry)
        return entry.get();
    bool found = false;
    Texture* tex = LoadTexture(name, ph::string(), &found);
    if (tex && tex->GetNativeTexture()) {
        entry = tex;
        tex->Release();
        return entry.get();
    }
    if (tex)
        tex->Release();
    // A file that exists but does not load has its own error line, with the reason.
    if (!found) {
        PH_LOG(2) << "Texture not found: " << name;
    }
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
    fonts_.clear();
}

void ResourceCache::ClearTextures()
{
    textures_.clear();
}

}  // namespace pr
