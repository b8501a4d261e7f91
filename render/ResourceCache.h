#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "render/Font.h"
#include "render/Texture.h"

#include <map>

namespace pr {

// The process-wide texture and font cache, keyed by the name exactly as asked
// (byte-wise). Holds one reference to each texture and font it loaded. A texture
// name that failed keeps an empty entry and is tried again on the next request.
class ResourceCache {
public:
    // Registers itself as the instance and loads "data/fonts/SystemFont.fnt" as "SystemFont".
    ResourceCache();
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    static ResourceCache* Instance();

    // Not owned by the caller. Null after "Texture not found: " + name (level 2)
    // when no file has the name, or after the loader's error line when one does.
    Texture* GetTexture(const ph::string& name);
    // Never null: a descriptor that cannot be read gives an empty font, cached too.
    Font* GetFont(const ph::string& name);

    void Clear();
    // Textures only (the script's "DropTextureCache").
    void ClearTextures();

private:
    std::map<ph::string, ph::Pointer<Texture>> textures_;
    std::map<ph::string, ph::Pointer<Font>> fonts_;
};

}  // namespace pr
