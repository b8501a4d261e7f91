#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "render/ParticleEngine.h"
#include "render/Sprite.h"

// The input as an effect record loaded through the system layer's resource
// loader, then fired and run for a second in ten frames, moved, stopped and run
// out. Drawing reaches the system layer, which has no device.
int FuzzParticle(const uint8_t* data, size_t size)
{
    fuzz::System();
    fuzz::WriteScratchFile(fuzz::input::kParticle, data, size);
    pr::Sprite* sprite = new pr::Sprite(nullptr, 0.0f, 0.0f, 16.0f, 16.0f);
    {
        pr::ParticleEngine engine(fuzz::input::kParticle, sprite);
        engine.Fire();
        for (int frame = 0; frame < 10; ++frame) {
            engine.MoveTo(frame * 20.0f, 100.0f, frame == 5);
            engine.Update(0.1f);
            engine.Render();
        }
        if (engine.GetParticlesAlive() > 0)
            fuzz::NoteParsed();
        engine.Stop();
        engine.Update(10.0f);
        engine.Render();
    }
    sprite->Release();
    return 0;
}
