// lxgenicam xml [FILE]: the device's description as retrieved.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "Commands.h"
#include "DeviceSession.h"

namespace LxTool {

int RunXml(Session& session, const std::vector<std::string>& args) {
    if (args.size() > 1)
        return UsageError("xml", "expected at most one file name");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    std::vector<uint8_t> bytes;
    const LxResult retrieved = device->GetDescription(bytes);
    if (!retrieved.IsOK())
        return Failure(retrieved.GetDescription().str());
    const bool zipped = bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0;
    if (args.empty()) {
        if (zipped && isatty(STDOUT_FILENO))
            return Failure("the description is zipped; give a file name or redirect the output");
        std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        return std::cout ? 0 : Failure("cannot write the description");
    }
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Failure("cannot write " + args[0] + ": " + std::strerror(errno));
    return 0;
}

}  // namespace LxTool
