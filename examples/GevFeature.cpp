// Opens a GigE Vision camera by its address and prints one feature.
// Usage: gev_feature <address> <feature>      e.g. gev_feature 192.168.1.20 DeviceModelName
#include <cstdio>

#include "LxGenICam.h"
#include "LxGev.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <address> <feature>\n", argv[0]);
        return 2;
    }
    LxGevDevice camera;  // the port, the node map and the parameter array, ended together
    LxResult result = camera.Open(argv[1]);
    LxString value;
    if (result.IsOK()) {
        LxGenParameter* feature = camera.GetParameters()->Get(argv[2]);
        result = feature ? feature->ToString(value) : LxResult(LxResultCode::NOT_FOUND, "no such feature");
    }
    if (!result.IsOK()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], result.GetDescription().GetAscii());
        return 1;
    }
    std::printf("%s = %s\n", argv[2], value.GetAscii());
    return 0;
}
