#pragma once

#include <string>

#include "SourcesTestSupport.h"

namespace LxGenTLTest {

// The producer built with the project, and the misbehaving ones of these tests.
constexpr const char* kSoftCti = LX_SOFT_CTI;
inline std::string Fault(const std::string& name) {
    return std::string(LX_FAULTS_DIR) + "/fault-" + name + ".cti";
}

using SourcesTest::ScopedEnv;

}  // namespace LxGenTLTest
