/*
 * Starts the system layer with fixed test settings and reads pixels back from the frames it keeps.
 * Open must succeed before the reads, and each read goes through Area, which raises the test
 * failures.
 */
#include "support/GlWindow.h"

#include "system/HGE_Impl.h"

#include <gtest/gtest.h>

namespace test {

bool GlWindow::Open(int width, int height)
{
    // Reopening gives back the earlier reference first.
    Close();
    hge_ = static_cast<HGE_Impl*>(hgeCreate());
    hge_->System_SetStateBool(HGE_WINDOWED, true);
    hge_->System_SetStateBool(HGE_USESOUND, false);
    hge_->System_SetStateBool(HGE_HIDEMOUSE, false);
    hge_->System_SetStateBool(HGE_TEXTUREFILTER, false);
    hge_->System_SetStateInt(HGE_SCREENWIDTH, width);
    hge_->System_SetStateInt(HGE_SCREENHEIGHT, height);
    if (hge_->System_Initiate()) {
        // Tests read frames after they are shown.
        hge_->DebugKeepFrames(true);
        return true;
    }
    // Copied before Close gives up the object that supplied the message.
    error_ = hge_->System_GetErrorMessage();
    Close();
    return false;
}

void GlWindow::Close()
{
    if (!hge_)
        return;
    hge_->Release();
    hge_ = nullptr;
}

uint32_t GlWindow::Pixel(int x, int y) const
{
    const std::vector<uint32_t> p = Area(x, y, 1, 1);
    // An empty block means the read failed.
    return p.empty() ? 0 : p[0];
}

std::vector<uint32_t> GlWindow::Area(int x, int y, int w, int h) const
{
    std::vector<uint32_t> p;
    EXPECT_NE(hge_, nullptr);
    if (hge_) {
        EXPECT_TRUE(hge_->DebugReadScreen(x, y, w, h, p));
    }
    return p;
}

}  // namespace test
