// Loads arbitrary bytes as a description and reads every node of what loads.
#include <cstddef>
#include <cstdint>

#include "GenApi/GenApi.h"
#include "TestPorts.h"

using namespace GenApi;

namespace {

void Exercise(INode* node) {
    (void)node->GetAccessMode();
    if (auto* command = dynamic_cast<ICommand*>(node)) {
        (void)command->IsDone();
        return;
    }
    if (auto* integer = dynamic_cast<IInteger*>(node)) {
        (void)integer->GetMin();
        (void)integer->GetMax();
    }
    if (auto* number = dynamic_cast<IFloat*>(node)) {
        (void)number->GetMin();
        (void)number->GetMax();
    }
    if (auto* value = dynamic_cast<IValue*>(node))
        (void)value->ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNodeMapRef ref;
    try {
        ref._LoadXMLFromString(gcstring(reinterpret_cast<const char*>(data), size));
    } catch (const GenICam::GenericException&) {
        return 0;
    }
    LxTest::PatternPort port;
    ref._Connect(&port);
    node_vector nodes;
    ref._Ptr->GetNodes(nodes);
    for (INode* node : nodes) {
        try {
            Exercise(node);
        } catch (const GenICam::GenericException&) {
        }
    }
    // Once more through the caches, then after a poll and an invalidation.
    ref._Poll(1000);
    ref._InvalidateNodes();
    for (INode* node : nodes) {
        try {
            if (auto* value = dynamic_cast<IValue*>(node))
                if (!dynamic_cast<ICommand*>(node))
                    (void)value->ToString();
        } catch (const GenICam::GenericException&) {
        }
    }
    return 0;
}
