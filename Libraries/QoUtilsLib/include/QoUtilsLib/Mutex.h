#pragma once

#include <mutex>

#include "LxExport.h"

namespace QoUtilsLib {

// A recursive lock; the two construction arguments (security attributes, name) are unused here.
class LX_EXPORT Mutex {
public:
    Mutex(const void* attributes = nullptr, const char* name = nullptr) {
        (void)attributes;
        (void)name;
    }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Wait() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a Mutex from construction to destruction.
class LX_EXPORT LockScope {
public:
    LockScope(Mutex& mutex, int timeout = 0) : m_mutex(mutex) {
        (void)timeout;
        m_mutex.Wait();
    }
    LockScope(Mutex* mutex, int timeout = 0) : LockScope(*mutex, timeout) {}
    ~LockScope() { m_mutex.Release(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    Mutex& m_mutex;
};

}  // namespace QoUtilsLib
