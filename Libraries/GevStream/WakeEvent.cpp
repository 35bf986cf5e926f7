#include "WakeEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace LxGevStreamLib {

WakeEvent::WakeEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeEvent::Signal() const {
    const uint64_t one = 1;
    const ssize_t written = ::write(m_fd, &one, sizeof one);
    (void)written;  // a full counter is woken already
}

void WakeEvent::Clear() const {
    uint64_t count = 0;
    const ssize_t read = ::read(m_fd, &count, sizeof count);
    (void)read;  // nothing to clear is fine too
}

}  // namespace LxGevStreamLib
