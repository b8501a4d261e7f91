#pragma once
#include "audio/AudioManager.h"

#include <gtest/gtest.h>

namespace audiotest {

// The audio manager's device for a whole test program (the null OpenAL driver
// under ctest): opened before the first test, closed before static destructors.
class AudioManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { wf::AudioManager::Instance()->Init(); }
    void TearDown() override
    {
        wf::AudioManager::Instance()->RemoveAll();
        wf::AudioManager::Instance()->Shutdown();
    }
};

}  // namespace audiotest
