// The walk that bench_python.py times from Python, in C++: a description over a memory device,
// every feature that reads read once per round, after the kept values were dropped and read
// ahead again (as cam.features() does). Prints the number of features and the median seconds of
// a round as JSON.
//
//     python_walk_bench DESCRIPTION [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace {

// Reads the parameter's value as Python gets it; false when it cannot be read.
bool Read(LxGenParameter* parameter) {
    if (auto* integer = dynamic_cast<LxGenInteger*>(parameter)) {
        int64_t value = 0;
        return integer->GetValue(value).IsOK();
    }
    if (auto* floating = dynamic_cast<LxGenFloat*>(parameter)) {
        double value = 0;
        return floating->GetValue(value).IsOK();
    }
    if (auto* enumeration = dynamic_cast<LxGenEnum*>(parameter)) {
        LxString value;
        return enumeration->GetValue(value).IsOK();
    }
    if (auto* boolean = dynamic_cast<LxGenBoolean*>(parameter)) {
        bool value = false;
        return boolean->GetValue(value).IsOK();
    }
    if (auto* text = dynamic_cast<LxGenString*>(parameter)) {
        LxString value;
        return text->GetValue(value).IsOK();
    }
    if (auto* bytes = dynamic_cast<LxGenRegister*>(parameter)) {
        int64_t length = 0;
        if (!bytes->GetLength(length).IsOK())
            return false;
        std::vector<uint8_t> buffer(static_cast<size_t>(length));
        return bytes->Get(buffer.data(), length).IsOK();
    }
    return false;  // commands have no value
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DESCRIPTION [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    LxDevice device;
    const LxResult opened = device.Open(LxDeviceSource::Description(argv[1]));
    if (!opened.IsOK()) {
        std::fprintf(stderr, "%s\n", opened.GetDescription().GetAscii());
        return 1;
    }
    LxGenParameterArray& array = *device.GetParameters();
    // The features that read at all, in the array's order (as cam.features("Invisible")).
    std::vector<bool> readable(array.GetCount());
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        readable[i] = Read(array.Get(i));
    const size_t count = std::count(readable.begin(), readable.end(), true);
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        array.InvalidateCache();
        LxStringList names;
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            names.Add(array.Get(i)->GetName());
        array.Prefetch(names);
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            if (readable[i])
                Read(array.Get(i));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("{\"features\": %zu, \"median\": %.9f}\n", count, seconds[seconds.size() / 2]);
    return 0;
}
