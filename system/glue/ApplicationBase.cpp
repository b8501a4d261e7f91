/*
 * Holds the shared start and end of the application object: the caption, the scale and the release
 * of the renderer. UpdateScale needs a running HGE_Impl.
 */
#include "system/glue/ApplicationBase.h"

#include "foundation/Log.h"
#include "system/HGE_Impl.h"

namespace wf {

ApplicationBase::ApplicationBase() { flags_ &= ~1u; }

ApplicationBase::~ApplicationBase()
{
    renderer_.reset();
    PH_LOG(2) << "Application: " << name_ << " exiting.";
}

void ApplicationBase::SetWindowTitle()
{
    if (HGE_Impl* hge = HGE_Impl::Instance()) {
        const ph::string caption = name_ + " " + title_;
        hge->System_SetStateString(HGE_TITLE, caption.c_str());
    }
}

void ApplicationBase::UpdateScale()
{
    HGE_Impl* hge = HGE_Impl::Instance();
    if (!hge || designWidth_ <= 0 || designHeight_ <= 0)
        return;  // a zero design size would make the scale infinite
    // The cast comes before the division to keep the fraction: 1024 / 800 gives 1.28. The flag is
    // set before ScaleChanged, so an override already sees IsScaleSet as true.
    scaleX_ = static_cast<float>(hge->System_GetStateInt(HGE_SCREENWIDTH)) / static_cast<float>(designWidth_);
    scaleY_ = static_cast<float>(hge->System_GetStateInt(HGE_SCREENHEIGHT)) / static_cast<float>(designHeight_);
    flags_ |= 1u;
    ScaleChanged();
}

}  // namespace wf
