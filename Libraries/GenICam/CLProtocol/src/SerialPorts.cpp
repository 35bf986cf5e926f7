#include "SerialPorts.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace CLProtocol {

namespace {

struct Family {
    const char* prefix;
    bool mustAnswer;
};
const Family kFamilies[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

// The family and number of a name like "ttyUSB3"; false for other names.
bool ParseName(const char* name, size_t& family, unsigned long& number) {
    for (size_t i = 0; i < sizeof kFamilies / sizeof kFamilies[0]; ++i) {
        size_t length = std::strlen(kFamilies[i].prefix);
        if (std::strncmp(name, kFamilies[i].prefix, length) != 0)
            continue;
        const char* digits = name + length;
        if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits))
            return false;
        family = i;
        number = std::strtoul(digits, nullptr, 10);
        return true;
    }
    return false;
}

bool IsCharacterDevice(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

bool Answers(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings;
    bool answers = ::tcgetattr(fd, &settings) == 0;
    serial_struct serial;
    // Lines without the serial driver's query (USB adapters, pseudo-terminals) answer by being
    // terminals; a UART slot with no UART behind it says so.
    if (answers && ::ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.type == PORT_UNKNOWN)
        answers = false;
    ::close(fd);
    return answers;
}

}  // namespace

std::vector<std::string> ListSerialPorts(const std::string& folder) {
    struct Found {
        size_t family;
        unsigned long number;
        std::string path;
        bool operator<(const Found& other) const {
            return std::tie(family, number) < std::tie(other.family, other.number);
        }
    };
    std::vector<Found> found;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(directory)) {
            size_t family = 0;
            unsigned long number = 0;
            if (!ParseName(entry->d_name, family, number))
                continue;
            std::string path = folder + "/" + entry->d_name;
            if (IsCharacterDevice(path) && (!kFamilies[family].mustAnswer || Answers(path)))
                found.push_back({family, number, path});
        }
        ::closedir(directory);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const Found& item : found)
        paths.push_back(item.path);
    return paths;
}

}  // namespace CLProtocol
