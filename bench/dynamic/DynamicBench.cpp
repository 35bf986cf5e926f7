// A software device of 10,000 features: the description written by the factory, parsed by pugixml,
// loaded and linked by the engine, and built into a parameter array, measured in one run and
// reported as ratios to the parse.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "LxGenICam.h"
#include "QoUtilsLib/Logger.h"

using namespace LxGenICamLib;

namespace {

const int kFeatures = 10000;

// The records of one device, made anew for each factory since it consumes them. A mix like a
// camera's: mostly integers, then floats, enumerations, booleans, commands and strings, spread over
// a hundred categories two levels deep.
enum class Kind { Integer, Float, Enum, Boolean, Command, String };

struct Records {
    std::vector<ParameterInfo*> infos;
    std::vector<Kind> kinds;
    ~Records() {
        for (ParameterInfo* info : infos)
            delete info;
    }
};

void Fill(ParameterInfo& info, int i) {
    info.Name = "Feature" + std::to_string(i);
    info.Category = "Control" + std::to_string(i % 10) + "\\Group" + std::to_string(i % 100);
    info.ToolTip = "Tool tip of feature " + std::to_string(i);
    info.Visibility = static_cast<uint32_t>(i % 4);
    info.Streamable = i % 3 == 0;
}

void Make(Records& records) {
    records.infos.reserve(kFeatures);
    records.kinds.reserve(kFeatures);
    for (int i = 0; i < kFeatures; ++i) {
        ParameterInfo* info = nullptr;
        Kind kind = Kind::Integer;
        switch (i % 20) {
            case 0:
            case 1:
            case 2: {
                auto* f = new FloatInfo;
                f->Min = 0.5;
                f->Max = 1e6;
                f->Length = 8;
                f->Unit = "us";
                info = f;
                kind = Kind::Float;
                break;
            }
            case 3:
            case 4: {
                auto* e = new EnumInfo;
                for (const char* name : {"Off", "Once", "Continuous", "Mono8"}) {
                    auto* entry = new EnumEntryInfo;
                    entry->Name = name;
                    e->Entries.push_back(entry);
                }
                info = e;
                kind = Kind::Enum;
                break;
            }
            case 5: {
                auto* b = new BooleanInfo;
                for (const char* name : {"True", "False"}) {
                    auto* entry = new EnumEntryInfo;
                    entry->Name = name;
                    b->Entries.push_back(entry);
                }
                info = b;
                kind = Kind::Boolean;
                break;
            }
            case 6:
                info = new CommandInfo;
                kind = Kind::Command;
                break;
            case 7: {
                auto* s = new StringInfo;
                s->Length = 32;
                info = s;
                kind = Kind::String;
                break;
            }
            default: {
                auto* n = new IntegerInfo;
                n->Min = 0;
                n->Max = 4096 + i;
                n->Inc = 1 + i % 4;
                n->Cache = static_cast<uint32_t>(i % 3);
                info = n;
                break;
            }
        }
        Fill(*info, i);
        records.infos.push_back(info);
        records.kinds.push_back(kind);
    }
}

// Hands every record to the factory, which owns it from then on.
void AddAll(DynamicFactory& factory, Records& records) {
    for (size_t i = 0; i < records.infos.size(); ++i) {
        ParameterInfo* info = records.infos[i];
        records.infos[i] = nullptr;
        switch (records.kinds[i]) {
            case Kind::Integer:
                factory.AddInteger(static_cast<IntegerInfo*>(info));
                break;
            case Kind::Float:
                factory.AddFloat(static_cast<FloatInfo*>(info));
                break;
            case Kind::Enum:
                factory.AddEnum(static_cast<EnumInfo*>(info));
                break;
            case Kind::Boolean:
                factory.AddBoolean(static_cast<BooleanInfo*>(info));
                break;
            case Kind::Command:
                factory.AddCommand(static_cast<CommandInfo*>(info));
                break;
            case Kind::String:
                factory.AddString(static_cast<StringInfo*>(info));
                break;
        }
    }
}

std::string g_document;

std::string WriteOnce() {
    MemoryRegisterFactory registers;
    DynamicFactory factory(&registers, nullptr, nullptr);
    Records records;
    Make(records);
    AddAll(factory, records);
    LxString text;
    factory.Create(text, false);
    return text.str();
}

// Records made and factories destroyed outside the timing: what is measured is the factory's
// writing of the description, with the device's registers made and placed in its map (or, with
// registers false, the description alone).
void WriteDescription(benchmark::State& state, bool registers) {
    for (auto _ : state) {
        state.PauseTiming();
        auto records = std::make_unique<Records>();
        Make(*records);
        auto memory = std::make_unique<MemoryRegisterFactory>();
        state.ResumeTiming();
        auto factory = std::make_unique<DynamicFactory>(registers ? memory.get() : nullptr, nullptr, nullptr);
        AddAll(*factory, *records);
        LxString text;
        factory->Create(text, false);
        benchmark::DoNotOptimize(text.GetLength());
        state.PauseTiming();
        factory.reset();
        records.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_document.size()));
}

void PugixmlParse(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer(g_document.data(), g_document.size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_document.size()));
}

void LoadAndLink(benchmark::State& state) {
    const GenICam::gcstring text(g_document);
    for (auto _ : state) {
        GenApi::CNodeMapRef nodeMap;
        nodeMap._LoadXMLFromString(text);
        benchmark::DoNotOptimize(nodeMap._Ptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_document.size()));
}

// Load, connect to the device's port and wrap every feature in a parameter.
void LoadLinkAndBuild(benchmark::State& state) {
    const GenICam::gcstring text(g_document);
    WdUtilsLib::Device::RegisterMap map;
    DynamicPort port(&map);
    size_t parameters = 0;
    for (auto _ : state) {
        GenApi::CNodeMapRef nodeMap;
        nodeMap._LoadXMLFromString(text);
        nodeMap._Connect(&port, "Device");
        LxGenParameterArray array;
        GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
        parameters = array.GetCount();
        state.PauseTiming();
        GenParameterArrayManager::Clear(&array);
        state.ResumeTiming();
    }
    state.counters["parameters"] = static_cast<double>(parameters);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_document.size()));
}

// The whole road of a software device: records written, loaded, linked, connected and built.
void CreateDevice(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto records = std::make_unique<Records>();
        Make(*records);
        MemoryRegisterFactory registers;
        state.ResumeTiming();
        {
            DynamicFactory factory(&registers, nullptr, nullptr);
            AddAll(factory, *records);
            DynamicDevice device;
            QoUtilsLib::Result result = device.Create(factory);
            if (!result.IsOK())
                state.SkipWithError(result.GetMessage());
            state.PauseTiming();
        }
        records.reset();
        state.ResumeTiming();
    }
}

// Prints each benchmark as it finishes and keeps its time for the ratios: the median of the
// repetitions when there are several (--benchmark_repetitions), else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays in the process, so that every loop pays for its pages alike (as in the
    // engine's benchmark).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_ERROR + 1);
    g_document = WriteOnce();
    std::printf("Description of %d features: %zu bytes\n", kFeatures, g_document.size());
    {
        GenApi::CNodeMapRef check;
        check._LoadXMLFromString(g_document);  // a description that does not load measures nothing
    }
    benchmark::RegisterBenchmark("PugixmlParse", PugixmlParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteDescription", WriteDescription, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteDescriptionAlone", WriteDescription, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadAndLink", LoadAndLink)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadLinkAndBuild", LoadLinkAndBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreateDevice", CreateDevice)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto parse = reporter.times.find("PugixmlParse");
    if (parse != reporter.times.end() && parse->second > 0) {
        std::printf(
            "\nRatios to the pugixml parse of the same text (targets: WriteDescription at most 1, "
            "LoadAndLink about 3):\n");
        for (const auto& named : reporter.times)
            if (named.first != "PugixmlParse")
                std::printf("  %-22s %6.2f\n", named.first.c_str(), named.second / parse->second);
    }
    return 0;
}
