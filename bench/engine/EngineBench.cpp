// Loading every real description against a plain XML parse of it, the memory a loaded node map
// holds, and cached reads.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Corpus.h"
#include "GenApi/GenApi.h"
#include "TestPorts.h"

using namespace GenApi;

namespace {

// Heap bytes taken and given back while counting is on: operator new and pugixml's own
// allocations, by usable size. Off, the hooks cost one test of a flag.
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_heapGrowth{0};

void* CountedAllocate(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (block && g_counting.load(std::memory_order_relaxed))
        g_heapGrowth.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void CountedFree(void* block) {
    if (block && g_counting.load(std::memory_order_relaxed))
        g_heapGrowth.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PugixmlParse(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer(text->data(), text->size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

// The parse followed by one visit of every element's name and text: what any loader that reads
// pugixml's tree once more pays before it does anything with the elements.
void PugixmlParseAndVisit(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(text->data(), text->size());
        size_t seen = 0;
        for (pugi::xml_node node = document.document_element().first_child(); node;
             node = node.next_sibling()) {
            seen += std::strlen(node.name());
            for (pugi::xml_node element = node.first_child(); element; element = element.next_sibling())
                seen += std::strlen(element.name()) + std::strlen(element.child_value());
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void LoadNodeMap(benchmark::State& state, const gcstring* text) {
    for (auto _ : state) {
        CNodeMapRef ref;
        ref._LoadXMLFromString(*text);
        benchmark::DoNotOptimize(ref._Ptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

// The description with every formula made unique to the iteration ("+0*k" changes no value),
// so no compiled formula of an earlier load can be reused: what the first load of a process pays.
std::string WithFreshFormulas(const std::string& text, int64_t k) {
    static const char* const kEnds[] = {"</Formula>", "</FormulaTo>", "</FormulaFrom>", "</Expression>"};
    std::string suffix = "+0*" + std::to_string(k);
    std::string out;
    out.reserve(text.size() + text.size() / 50);
    size_t at = 0;
    while (true) {
        size_t next = std::string::npos;
        for (const char* end : kEnds)
            next = std::min(next, text.find(end, at));
        if (next == std::string::npos)
            break;
        out.append(text, at, next - at);
        out += suffix;
        at = next;
        out += '<';  // keep the scan moving past this closing tag
        ++at;
    }
    out.append(text, at, std::string::npos);
    return out;
}

void LoadNodeMapFreshFormulas(benchmark::State& state, const std::string* text) {
    int64_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gcstring fresh = WithFreshFormulas(*text, ++k);
        state.ResumeTiming();
        CNodeMapRef ref;
        ref._LoadXMLFromString(fresh);
        benchmark::DoNotOptimize(ref._Ptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

// One corpus file, read once; its text in both string types so no benchmark copies it first.
struct Description {
    std::string name;
    std::string text;
    gcstring engineText;
    bool corpus = true;  // generated ones stay out of the corpus summary
};

// Shapes that real descriptions have in places, made large: bit fields that share their
// registers, as MaskedIntRegs or as the entries of StructRegs, 32 to a register.
std::string GeneratedDescription(bool structRegs, int registers) {
    std::string text =
        "<RegisterDescription ModelName=\"Bench\" VendorName=\"Lx\" StandardNameSpace=\"None\" "
        "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
        "MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"0\" VersionGuid=\"0\" "
        "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n<Port Name=\"Device\"/>\n";
    for (int r = 0; r < registers; ++r) {
        const std::string address = "<Address>" + std::to_string(0x1000 + 4 * r) + "</Address>";
        const std::string common =
            "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>BigEndian</"
            "Endianess>";
        if (structRegs)
            text += "<StructReg Comment=\"S" + std::to_string(r) + "\">" + address + common + "\n";
        for (int bit = 0; bit < 32; ++bit) {
            const std::string name = "F" + std::to_string(r) + "_" + std::to_string(bit);
            const std::string field = "<ToolTip>Bit " + std::to_string(bit) + " of register " +
                                      std::to_string(r) + "</ToolTip><Bit>" + std::to_string(bit) + "</Bit>";
            if (structRegs)
                text += "  <StructEntry Name=\"" + name + "\">" + field + "</StructEntry>\n";
            else
                text +=
                    "<MaskedIntReg Name=\"" + name + "\">" + address + common + field + "</MaskedIntReg>\n";
        }
        if (structRegs)
            text += "</StructReg>\n";
    }
    return text + "</RegisterDescription>\n";
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each file's load/parse ratio of every run with its iterations, for the corpus summary.
struct Measured {
    int64_t iterations;
    double ratio;
};
std::map<std::string, std::vector<Measured>>& RatiosByFile() {
    static std::map<std::string, std::vector<Measured>> ratios;
    return ratios;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A plain parse and a load of the same text in every iteration, each timed on its own, so the
// machine's drift weighs on both alike. The reported time is the load's; "ratio" is load/parse.
void LoadAgainstParse(benchmark::State& state, const Description* description) {
    double parseSeconds = 0, loadSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            pugi::xml_document document;
            pugi::xml_parse_result result =
                document.load_buffer(description->text.data(), description->text.size());
            benchmark::DoNotOptimize(result.status);
        }
        const double parse = SecondsSince(start);
        start = Clock::now();
        {
            CNodeMapRef ref;
            ref._LoadXMLFromString(description->engineText);
            benchmark::DoNotOptimize(ref._Ptr);
        }
        const double load = SecondsSince(start);
        state.SetIterationTime(load);
        parseSeconds += parse;
        loadSeconds += load;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = 1e3 * parseSeconds / iterations;
    state.counters["ratio"] = loadSeconds / parseSeconds;
    state.counters["nodes"] = [&] {
        CNodeMapRef ref;
        ref._LoadXMLFromString(description->engineText);
        return static_cast<double>(ref._Ptr->GetNumNodes());
    }();
    if (description->corpus)
        RatiosByFile()[description->name].push_back({state.iterations(), loadSeconds / parseSeconds});
}

// The median and the largest of the files' ratios measured before it in this run.
void CorpusRatios(benchmark::State& state) {
    for (auto _ : state) {
    }
    // The runs that found the iteration count are shorter than the reported ones and left out.
    std::vector<double> perFile;
    for (const auto& file : RatiosByFile()) {
        int64_t reported = 0;
        for (const Measured& run : file.second)
            reported = std::max(reported, run.iterations);
        std::vector<double> ratios;
        for (const Measured& run : file.second)
            if (run.iterations == reported)
                ratios.push_back(run.ratio);
        perFile.push_back(Median(ratios));
    }
    if (perFile.empty()) {
        state.SkipWithError("no LoadAgainstParse benchmark ran before");
        return;
    }
    state.counters["files"] = static_cast<double>(perFile.size());
    state.counters["median_ratio"] = Median(perFile);
    state.counters["max_ratio"] = *std::max_element(perFile.begin(), perFile.end());
}

// The heap bytes a load leaves behind: the node map's, and the programs of formulas no earlier
// load compiled, which stay in the process's shared cache.
int64_t HeapGrowthOfLoad(const gcstring& text, CNodeMapRef& ref) {
    g_heapGrowth = 0;
    g_counting = true;
    ref._LoadXMLFromString(text);
    g_counting = false;
    return g_heapGrowth;
}

// Resident bytes of the process.
int64_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// What the first load of the process adds, formulas compiled included, measured before any
// benchmark has run: resident size and heap bytes.
int64_t g_firstLoadResident = 0;
int64_t g_firstLoadHeap = 0;

void MeasureFirstLoad(const Description& description) {
    const int64_t before = ResidentBytes();
    CNodeMapRef first;
    g_firstLoadHeap = HeapGrowthOfLoad(description.engineText, first);
    g_firstLoadResident = ResidentBytes() - before;
}

// Per byte of the description: "heap_per_byte" is what a loaded node map holds itself, its
// formulas compiled by an earlier load; the first load's figures add the compiled formulas.
void LoadedMemory(benchmark::State& state, const Description* description) {
    const double size = static_cast<double>(description->text.size());
    int64_t held = 0;
    for (auto _ : state) {
        CNodeMapRef ref;
        held = HeapGrowthOfLoad(description->engineText, ref);
    }
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["heap_per_byte"] = static_cast<double>(held) / size;
    state.counters["first_heap_per_byte"] = static_cast<double>(g_firstLoadHeap) / size;
    state.counters["first_resident_per_byte"] = static_cast<double>(g_firstLoadResident) / size;
}

const char* const kSmall =
    "<RegisterDescription ModelName=\"Bench\" VendorName=\"Lx\" StandardNameSpace=\"None\" "
    "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
    "MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"0\" VersionGuid=\"0\" "
    "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">"
    "<Port Name=\"Device\"/>"
    "<IntReg Name=\"R\"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode>"
    "<pPort>Device</pPort></IntReg>"
    "<Integer Name=\"Width\"><pValue>R</pValue><Min>16</Min><Max>4096</Max></Integer>"
    "</RegisterDescription>";

void CachedRead(benchmark::State& state, const char* nodeName) {
    CNodeMapRef ref;
    ref._LoadXMLFromString(kSmall);
    LxTest::MemoryPort port;
    ref._Connect(&port);
    auto* value = dynamic_cast<IInteger*>(ref._GetNode(nodeName));
    port.Put32(0x10, 640);
    value->GetValue();
    for (auto _ : state)
        benchmark::DoNotOptimize(value->GetValue());
    if (port.reads != 1)
        state.SkipWithError("the cached value went to the port");
}

}  // namespace

// Every allocation of the process goes through the counting hooks.
void* operator new(size_t size) {
    if (void* block = CountedAllocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void operator delete(void* block) noexcept {
    CountedFree(block);
}
void operator delete[](void* block) noexcept {
    CountedFree(block);
}
void operator delete(void* block, size_t) noexcept {
    CountedFree(block);
}
void operator delete[](void* block, size_t) noexcept {
    CountedFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    CountedFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    CountedFree(block);
}

int main(int argc, char** argv) {
    // glibc gives large blocks back to the kernel when a freed block ends up at the top of the heap
    // or was mapped on its own; which loop pays for fresh pages then depends on what happened to be
    // allocated before. Keeping freed memory in the process measures every loop the same way.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    pugi::set_memory_management_functions(CountedAllocate, CountedFree);
    // Read before any benchmark runs: a benchmark's address must stay valid to the end.
    static std::vector<Description> corpus;
    for (const std::string& path : LxTest::CorpusFiles()) {
        Description description{path.substr(path.rfind('/') + 1), ReadAll(path), gcstring()};
        description.engineText = description.text;
        corpus.push_back(std::move(description));
    }
    static std::vector<Description> generated;
    for (bool structRegs : {false, true}) {
        Description description{structRegs ? "generated-StructRegs" : "generated-MaskedIntRegs",
                                GeneratedDescription(structRegs, 40), gcstring(), false};
        description.engineText = description.text;
        generated.push_back(std::move(description));
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus at %s: load benchmarks skipped\n", LX_CORPUS_DIR);
    } else {
        const Description& largest = *std::max_element(
            corpus.begin(), corpus.end(),
            [](const Description& a, const Description& b) { return a.text.size() < b.text.size(); });
        const std::string& name = largest.name;
        MeasureFirstLoad(largest);
        benchmark::RegisterBenchmark(("PugixmlParse/" + name).c_str(), PugixmlParse, &largest.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PugixmlParseAndVisit/" + name).c_str(), PugixmlParseAndVisit,
                                     &largest.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadNodeMap/" + name).c_str(), LoadNodeMap, &largest.engineText)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadNodeMapFreshFormulas/" + name).c_str(), LoadNodeMapFreshFormulas,
                                     &largest.text)
            ->Unit(benchmark::kMillisecond);
        for (const Description& description : corpus)
            benchmark::RegisterBenchmark(("LoadAgainstParse/" + description.name).c_str(), LoadAgainstParse,
                                         &description)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("LoadAgainstParse/corpus", CorpusRatios)->Iterations(1);
        benchmark::RegisterBenchmark(("LoadedMemory/" + name).c_str(), LoadedMemory, &largest)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Description& description : generated)
        benchmark::RegisterBenchmark(("LoadAgainstParse/" + description.name).c_str(), LoadAgainstParse,
                                     &description)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CachedRead/IntReg", CachedRead, "R");
    benchmark::RegisterBenchmark("CachedRead/IntegerOverIntReg", CachedRead, "Width");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
