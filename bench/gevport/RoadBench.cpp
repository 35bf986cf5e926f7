// The whole road to one feature of a GigE Vision device: open it, fetch and load its
// description, read DeviceVendorName, close. Ours and libaravis's side by side, on the device at
// LX_GEV_BENCH_ADDRESS (default 127.0.0.1, where run_road_bench.sh starts Aravis's fake camera).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "LxGenICam.h"
#include "LxGev.h"

extern "C" int aravis_road(const char* address, char* vendor, size_t size);

namespace {

const char* Address() {
    const char* address = std::getenv("LX_GEV_BENCH_ADDRESS");
    return address && *address ? address : "127.0.0.1";
}

void BM_Road_LxGevDevice(benchmark::State& state) {
    for (auto _ : state) {
        LxGevDevice device;
        LxString vendor;
        const LxResult opened = device.Open(Address());
        if (!opened.IsOK() || !device.GetParameters()->GetStringValue("DeviceVendorName", vendor).IsOK()) {
            state.SkipWithError(opened.IsOK() ? "DeviceVendorName does not read"
                                              : opened.GetDescription().GetAscii());
            break;
        }
        benchmark::DoNotOptimize(vendor.GetLength());
    }
}

void BM_Road_Aravis(benchmark::State& state) {
    for (auto _ : state) {
        char vendor[64] = "";
        if (!aravis_road(Address(), vendor, sizeof vendor)) {
            state.SkipWithError("libaravis could not read DeviceVendorName");
            break;
        }
        benchmark::DoNotOptimize(vendor[0]);
    }
}

BENCHMARK(BM_Road_LxGevDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Road_Aravis)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
