#pragma once

#include <cstdlib>
#include <string>

namespace LxGenTLTest {

// The producer built with the project, and the misbehaving ones of these tests.
constexpr const char* kSoftCti = LX_SOFT_CTI;
inline std::string Fault(const std::string& name) {
    return std::string(LX_FAULTS_DIR) + "/fault-" + name + ".cti";
}

// Sets an environment variable (unsets it for null) for the scope, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace LxGenTLTest
