#include "SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Errors.h"

namespace CLProtocol {

namespace {

struct BaudRate {
    unsigned rate;
    speed_t speed;
};
const BaudRate kBaudRates[] = {{9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                               {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

// A blocked writer gives up after this long: the line is stuck, not slow.
constexpr int kSendTimeoutMs = 5000;

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace

bool SerialLine::IsSupportedBaudRate(unsigned baudRate) {
    for (const BaudRate& entry : kBaudRates)
        if (entry.rate == baudRate)
            return true;
    return false;
}

SerialLine::SerialLine(const std::string& path, unsigned baudRate) : m_path(path) {
    speed_t speed = 0;
    bool known = false;
    for (const BaudRate& entry : kBaudRates)
        if (entry.rate == baudRate) {
            speed = entry.speed;
            known = true;
        }
    if (!known)
        Throw<GenICam::InvalidArgumentException>(
            Format("Baud rate %u is not supported for serial port '%s'", baudRate, path.c_str()));

    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        Throw<GenICam::RuntimeException>(
            Format("Cannot open serial port '%s': %s", path.c_str(), ErrorText(errno).c_str()));
    struct stat status;
    termios settings;
    if (::fstat(m_fd, &status) != 0 || !S_ISCHR(status.st_mode) || ::tcgetattr(m_fd, &settings) != 0) {
        ::close(m_fd);
        m_fd = -1;
        Throw<GenICam::InvalidArgumentException>(
            Format("'%s' is not a serial port (not a terminal device)", path.c_str()));
    }
    // Nobody else opens the line while this talks on it; best effort, some drivers refuse.
    ::ioctl(m_fd, TIOCEXCL);

    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
        ::tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        int error = errno;
        ::close(m_fd);
        m_fd = -1;
        Throw<GenICam::RuntimeException>(Format("Cannot set serial port '%s' to %u baud 8N1 raw: %s",
                                                path.c_str(), baudRate, ErrorText(error).c_str()));
    }
    ::tcflush(m_fd, TCIOFLUSH);
}

SerialLine::~SerialLine() {
    if (m_fd >= 0) {
        // The exclusive mark outlives this descriptor while others hold the line open.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
}

void SerialLine::Send(const uint8_t* data, size_t size) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    while (size > 0) {
        ssize_t written = ::write(m_fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EIO)
            Throw<GenICam::RuntimeException>(Format("Serial port '%s' was hung up", m_path.c_str()));
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Throw<GenICam::RuntimeException>(
                Format("Cannot write to serial port '%s': %s", m_path.c_str(), ErrorText(errno).c_str()));
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            Throw<GenICam::TimeoutException>(
                Format("Serial port '%s' took no bytes for %d ms", m_path.c_str(), kSendTimeoutMs));
        pollfd entry = {m_fd, POLLOUT, 0};
        ::poll(&entry, 1, static_cast<int>(left.count()));
    }
}

size_t SerialLine::Receive(uint8_t* buffer, size_t capacity, int timeoutMs) {
    pollfd entry = {m_fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready < 0) {
        if (errno == EINTR)
            return 0;
        Throw<GenICam::RuntimeException>(
            Format("Cannot wait on serial port '%s': %s", m_path.c_str(), ErrorText(errno).c_str()));
    }
    if (ready == 0)
        return 0;
    ssize_t count = ::read(m_fd, buffer, capacity);
    if (count > 0)
        return static_cast<size_t>(count);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // Readable with nothing to read, or EIO: the other end is gone.
    if (count == 0 || errno == EIO || (entry.revents & (POLLHUP | POLLERR)))
        Throw<GenICam::RuntimeException>(Format("Serial port '%s' was hung up", m_path.c_str()));
    Throw<GenICam::RuntimeException>(
        Format("Cannot read from serial port '%s': %s", m_path.c_str(), ErrorText(errno).c_str()));
}

void SerialLine::DiscardInput() {
    ::tcflush(m_fd, TCIFLUSH);
}

}  // namespace CLProtocol
