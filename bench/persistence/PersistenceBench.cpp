// Saving and restoring settings through memory streams, in records per second: the biggest
// corpus description, and the one with the most records (integer selectors walked over
// thousands of values). Beside them, reading every saved value once, the floor a save cannot go
// below. Without the corpus nothing is measured.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "Corpus.h"
#include "GenApi/GenApi.h"
#include "LxGenPersistence.h"
#include "PatternMemoryPort.h"
#include "QoUtilsLib/Logger.h"

using LxGenICamLib::MemoryInputStream;
using LxGenICamLib::MemoryOutputStream;
using LxGenICamLib::Persistence;
using LxGenICamLib::PersistenceRecord;

namespace {

// A description over pattern memory, with the records of its first save.
struct Device {
    explicit Device(const std::string& file) : port(1) {
        nodeMap._LoadXMLFromFile(file.c_str());
        nodeMap._Connect(&port);
        MemoryOutputStream stream;
        Persistence(nodeMap._Ptr).Save(&stream, 0);
        records = stream.TakeRecords();
    }
    GenApi::CNodeMapRef nodeMap;
    LxTest::PatternMemoryPort port;
    std::vector<PersistenceRecord> records;
};

std::vector<std::unique_ptr<Device>> g_devices;  // biggest file, most records

void Count(benchmark::State& state, const Device& device) {
    state.counters["records"] = benchmark::Counter(static_cast<double>(device.records.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Save(benchmark::State& state) {
    Device& device = *g_devices[static_cast<size_t>(state.range(0))];
    Persistence persistence(device.nodeMap._Ptr);
    MemoryOutputStream stream;
    for (auto _ : state) {
        persistence.Save(&stream, 0);
        benchmark::DoNotOptimize(stream.GetRecords().data());
    }
    Count(state, device);
}

void BM_Load(benchmark::State& state) {
    Device& device = *g_devices[static_cast<size_t>(state.range(0))];
    Persistence persistence(device.nodeMap._Ptr);
    MemoryInputStream stream(device.records);
    for (auto _ : state)
        persistence.Load(&stream);
    Count(state, device);
}

// Each saved feature's value read once, in the current selector combination.
void BM_ReadSavedValues(benchmark::State& state) {
    Device& device = *g_devices[static_cast<size_t>(state.range(0))];
    std::vector<GenApi::IValue*> features;
    for (const PersistenceRecord& record : device.records)
        features.push_back(dynamic_cast<GenApi::IValue*>(
            device.nodeMap._GetNode(record.name.substr(0, record.name.find('[')).c_str())));
    for (auto _ : state)
        for (GenApi::IValue* feature : features)
            benchmark::DoNotOptimize(feature->ToString());
    Count(state, device);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> files = LxTest::CorpusFiles();
    if (files.empty()) {
        std::fprintf(stderr, "no corpus at %s: nothing to measure\n", LX_CORPUS_DIR);
        return 0;
    }
    // Features that fail are reported as errors; the measurement is of the walk, not of the log.
    QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_ERROR + 1);
    std::string biggest;
    off_t biggestSize = -1;
    for (const std::string& file : files) {
        struct stat info;
        if (stat(file.c_str(), &info) == 0 && info.st_size > biggestSize) {
            biggestSize = info.st_size;
            biggest = file;
        }
    }
    g_devices.push_back(std::make_unique<Device>(biggest));
    std::unique_ptr<Device> most;
    for (const std::string& file : files) {
        auto device = std::make_unique<Device>(file);
        if (!most || device->records.size() > most->records.size())
            most = std::move(device);
    }
    g_devices.push_back(std::move(most));
    std::printf("0: %s (biggest), 1: the one with the most records; %zu and %zu records\n", biggest.c_str(),
                g_devices[0]->records.size(), g_devices[1]->records.size());

    for (auto* bench :
         {benchmark::RegisterBenchmark("BM_Save", BM_Save), benchmark::RegisterBenchmark("BM_Load", BM_Load),
          benchmark::RegisterBenchmark("BM_ReadSavedValues", BM_ReadSavedValues)})
        bench->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_devices.clear();
    return 0;
}
