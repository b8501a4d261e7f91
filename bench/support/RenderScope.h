#pragma once
// The rendering layer of a benchmark: a w x h window of the system layer whose
// application folder (and file system root) is `appFolder`, with a renderer, a
// resource cache and a render context; torn down in reverse.
#include "bench/support/BenchSupport.h"
#include "foundation/FileSystem.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "render/Texture.h"

#include <memory>

namespace bench {

class RenderScope {
public:
    RenderScope(const char* who, int w, int h, const char* appFolder) : hge_(OpenWindow(who, w, h))
    {
        if (!hge_)
            return;
        ph::FileSystem::instance()->setRoot(appFolder);
        hge_->System_SetStateString(HGE_APPPATH, appFolder);
        renderer_ = new pr::DX9Renderer;
        cache_.reset(new pr::ResourceCache);
        context_.reset(new pr::RenderContext);
    }
    ~RenderScope()
    {
        context_.reset();
        cache_.reset();
        if (renderer_)
            renderer_->Release();
        if (hge_)
            hge_->Release();
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

    // False when no window opened (the reason is printed).
    bool IsOpen() const { return hge_ != nullptr; }
    pr::DX9Renderer* renderer() const { return renderer_; }
    pr::ResourceCache& cache() const { return *cache_; }
    pr::RenderContext& context() const { return *context_; }

private:
    HGE_Impl* hge_;
    pr::DX9Renderer* renderer_ = nullptr;
    std::unique_ptr<pr::ResourceCache> cache_;
    std::unique_ptr<pr::RenderContext> context_;
};

}  // namespace bench
