// Loading the largest real description against a plain XML parse, and cached reads.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <string>

#include "GenApi/GenApi.h"
#include "TestPorts.h"

using namespace GenApi;

namespace {

// The largest description of the corpus folder, or an empty name.
std::string LargestDescription() {
    std::string best;
    std::streamoff bestSize = -1;
    if (DIR* dir = opendir(LX_CORPUS_DIR)) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".xml") != 0)
                continue;
            std::string path = std::string(LX_CORPUS_DIR) + "/" + name;
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            if (in && in.tellg() > bestSize) {
                bestSize = in.tellg();
                best = path;
            }
        }
        closedir(dir);
    }
    return best;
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

int main(int argc, char** argv) {
    // glibc gives large blocks back to the kernel when a freed block ends up at the top of the heap
    // or was mapped on its own; which loop pays for fresh pages then depends on what happened to be
    // allocated before. Keeping freed memory in the process measures every loop the same way.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    static std::string text;
    static gcstring engineText;
    std::string largest = LargestDescription();
    if (largest.empty()) {
        std::fprintf(stderr, "no corpus at %s: load benchmarks skipped\n", LX_CORPUS_DIR);
    } else {
        text = ReadAll(largest);
        engineText = text;
        std::string name = largest.substr(largest.rfind('/') + 1);
        benchmark::RegisterBenchmark(("PugixmlParse/" + name).c_str(), PugixmlParse, &text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PugixmlParseAndVisit/" + name).c_str(), PugixmlParseAndVisit, &text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadNodeMap/" + name).c_str(), LoadNodeMap, &engineText)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadNodeMapFreshFormulas/" + name).c_str(), LoadNodeMapFreshFormulas,
                                     &text)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("CachedRead/IntReg", CachedRead, "R");
    benchmark::RegisterBenchmark("CachedRead/IntegerOverIntReg", CachedRead, "Width");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
