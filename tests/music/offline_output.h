// Test fixture: the audio output open on the offline device at 32000 Hz, closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include "music/parts/audio_output.h"
#include "music/parts/memory_stream.h"

class OfflineOutputTest : public testing::Test {
  protected:
    void SetUp() override {
        useMemoryStreams();
        ASSERT_TRUE(openAudioOutput(32000, platform::WaveOutBackend::Offline));
    }
    void TearDown() override { closeAudioOutput(); }
};
