#pragma once

// Tests with Aravis's fake camera started for each of them, skipped where the machine cannot give
// one (not installed, or another program's camera in its place).
#include <gtest/gtest.h>

#include <string>

#include "FakeCamera.h"

namespace GevTest {

class WithFakeCamera : public testing::Test {
protected:
    // A fixture of its own calls this first and returns when IsSkipped() or HasFatalFailure().
    void SetUp() override {
        std::string why;
        bool skip = false;
        if (!m_camera.Start(why, skip)) {
            if (skip)
                GTEST_SKIP() << why;
            FAIL() << why;
        }
    }

    FakeCamera m_camera;
};

}  // namespace GevTest
