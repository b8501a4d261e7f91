#pragma once
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "render/Font.h"
#include "render/Texture.h"

#include <map>

namespace pr {

// The process-wide texture and font cache, keyed by the name exactly as asked
// (byte-wise). Holds one reference to each texture and font it loaded. A texture
// name that failed keeps an empty entry and is tried again on the next request,
// once what it names has changed: a missing file is looked for again, a file
// that did not load is decoded again only when it is another file or its size
// or time changed. So a failure is logged once a name, not on every request.
class ResourceCache {
public:
    // Registers itself as the instance and loads "data/fonts/SystemFont.fnt" as "SystemFont".
    ResourceCache();
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    static ResourceCache* Instance();

    // Not owned by the caller. Null after the error line "Picture <name> not
    // loaded: " and the reason ("file not found", "not a regular file", or the
    // loader's), written once for each name until the cache is cleared.
    Texture* GetTexture(const ph::string& name);
    // Never null: a descriptor that cannot be read gives an empty font, cached too.
    Font* GetFont(const ph::string& name);

    void Clear();
    // Textures only (the script's "DropTextureCache").
    void ClearTextures();

private:
    // What a name that failed to load named then: the file it read, with its
    // identity, size and time; an empty file when none had the name.
    struct Failure {
        ph::string file;
        std::string state;
    };

    std::map<ph::string, ph::Pointer<Texture>> textures_;
    std::map<ph::string, Failure> failures_;
    std::map<ph::string, ph::Pointer<Font>> fonts_;
};

}  // namespace pr
