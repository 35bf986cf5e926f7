// Opens the built-in software camera, which needs no hardware, and sets its image width.
// Usage: software_camera <width>
#include <cstdio>
#include <cstdlib>

#include "LxDevices.h"
#include "LxGenICam.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <width>\n", argv[0]);
        return 2;
    }
    LxDevice camera;
    LxResult result = camera.Open(LxDeviceSource::SoftwareCamera());
    if (result.IsOK())
        result = camera.GetParameters()->SetIntegerValue("Width", std::atoll(argv[1]));
    int64_t payload = 0;
    if (result.IsOK())
        result = camera.GetParameters()->GetIntegerValue("PayloadSize", payload);
    if (!result.IsOK()) {
        std::fprintf(stderr, "%s\n", result.GetDescription().GetAscii());
        return 1;
    }
    std::printf("%s: Width = %s, PayloadSize = %lld\n", camera.GetName().GetAscii(), argv[1],
                static_cast<long long>(payload));
    return 0;
}
