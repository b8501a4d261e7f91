// The frame loop, the timer, random numbers and the frame-time smoother.
#include "system/HGE_Impl.h"

#include "foundation/Random.h"

namespace {
// Shared by Random_Int and Random_Float.
uint32_t gSeed = 0;
}

bool HGE_Impl::System_Start()
{
    if (!hwnd_) {
        PostError("System_Start: System_Initiate wasn't called");
        return false;
    }
    if (!procFrameFunc_) {
        PostError("System_Start: No frame function defined");
        return false;
    }
    ++loopDepth_;
    active_ = true;

    for (;;) {
        if (!hwndParent_) {
            // A quit may also come from the last frame (a replayed close, Alt+F4
            // fed by the frame function): it is taken whether or not window
            // events follow, which some video drivers never send.
            PlatformEvent ev;
            while (!quitPosted_ && display_->PollEvent(ev))
                WindowProc(ev);
            if (quitPosted_) {
                quitPosted_ = false;  // the quit message is taken by this loop
                break;
            }
            UpdateCursor();
        }

        UpdateMouse();

        if (!active_ && !dontSuspend_) {
            clock_->SleepMs(1);
            continue;
        }

        do {
            dt_ = clock_->NowMs() - t0_;
        } while (dt_ < 1);

        if (dt_ >= nFixedDelta_ + extraDelay_) {
            fDeltaTime_ = dt_ / 1000.0f;
            if (fDeltaTime_ > 0.2f)
                fDeltaTime_ = nFixedDelta_ ? nFixedDelta_ / 1000.0f : 0.01f;
            fTime_ += fDeltaTime_;

            t0_ = clock_->NowMs();
            if (t0_ - t0fps_ <= 1000) {
                ++cfps_;
            } else {
                nFPS_ = cfps_;
                cfps_ = 0;
                t0fps_ = t0_;
                Power_Update();
            }

            if (procFrameFunc_())
                break;
            if (procRenderFunc_)
                procRenderFunc_();

            if (frameSmoothing_) {
                if (!smoother_)
                    smoother_.reset(new FrameTimeSmoother);
                extraDelay_ = smoother_->Update(static_cast<float>(clock_->NowMs() - t0_), nFixedDelta_);
            }

            if (hwndParent_)
                break;
            ClearQueue();
        } else if (nFixedDelta_ && dt_ + 3 < nFixedDelta_) {
            clock_->SleepMs(1);
        }

        if (returnToFullscreenTime_ > 0 && fTime_ >= returnToFullscreenTime_) {
            Window_Toggle();
            returnToFullscreenTime_ = -1.0f;
        }
    }

    ClearQueue();
    --loopDepth_;
    if (loopDepth_ == 0)
        active_ = false;
    return true;
}

void HGE_Impl::Timer_Reset()
{
    fTime_ = 0.0f;
    t0_ = t0fps_ = clock_->NowMs();
    dt_ = 0;
    cfps_ = 0;
    nFPS_ = 0;
    loopDepth_ = 0;
}

void HGE_Impl::Random_Seed(int seed)
{
    uint32_t s = seed ? static_cast<uint32_t>(seed) : clock_->NowMs();
    gSeed = s;
    // The engine's shared generator stands in for the C runtime's srand, so the
    // start-up seed reaches wind kicks and random picks.
    ph::crtRandom().Seed(s);
}

int HGE_Impl::Random_Int(int min, int max)
{
    gSeed = 214013u * gSeed + 2531011u;
    uint32_t mixed = gSeed ^ (gSeed >> 15);
    if (max < min)
        return min;  // an empty range: nothing better to give
    // The width is computed in 64 bits: (INT_MIN, INT_MAX) spans 2^32 values, which
    // is 0 in 32 bits and would divide by zero.
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min)) + 1;
    uint64_t offset = range > 0xFFFFFFFFull ? mixed : mixed % range;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

float HGE_Impl::Random_Float(float min, float max)
{
    gSeed = 214013u * gSeed + 2531011u;
    double u = (gSeed >> 16) / 65535.0;
    return static_cast<float>(min + u * (max - min));
}

uint32_t FrameTimeSmoother::Update(float workMs, uint32_t fixedMs)
{
    float rate;
    if (workMs > average_ * 1.1f && average_ > 15.0f)
        rate = 0.4f;
    else if (workMs < average_ && workMs > average_ * 0.75f)
        rate = 0.001f;
    else
        rate = 0.05f;
    average_ = average_ + (workMs - average_) * rate;

    uint32_t n = average_ > 0.0f ? static_cast<uint32_t>(average_) : 0;
    uint32_t period = Period(n);
    return period > fixedMs ? period - fixedMs : 0;
}

uint32_t FrameTimeSmoother::Period(uint32_t n)
{
    if (n == 0)
        return 0;
    // At a second or more no whole frame rate fits (1000 mod n would make the
    // divisor 0): the period is the frame itself.
    if (n >= 1000)
        return n;
    return static_cast<uint32_t>(n / (1.0 - (1000 % n) / 1000.0));
}
