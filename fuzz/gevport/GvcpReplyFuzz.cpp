// Feeds arbitrary datagrams to the reading of control protocol answers: the verdict on an
// acknowledge for a command in flight, the payload of each kind of answer, and discovery records.
//
// Input: the request id in flight (2 bytes), the command (1 byte: low 2 bits READREG, WRITEREG,
// READMEM or WRITEMEM, the rest the number of registers or words less one), then the datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GevDiscovery.h"
#include "Gvcp.h"

using namespace LxGevPortLib;

namespace {
volatile uint32_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint16_t requestId = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const uint8_t kind = data[2];
    const uint8_t* datagram = data + 3;
    const size_t length = size - 3;
    const size_t units = (kind >> 2) + 1u;
    static const uint16_t kCommands[] = {Gvcp::READREG_CMD, Gvcp::WRITEREG_CMD, Gvcp::READMEM_CMD,
                                         Gvcp::WRITEMEM_CMD};
    const uint16_t command = kCommands[kind & 3];
    const size_t successPayload = command == Gvcp::READREG_CMD   ? 4 * units
                                  : command == Gvcp::READMEM_CMD ? 4 + 4 * units
                                                                 : 0;

    Gvcp::Ack ack;
    const Gvcp::Verdict verdict =
        Gvcp::Classify(datagram, length, requestId, static_cast<uint16_t>(command + 1), successPayload, ack);
    uint16_t number = 0;
    if (verdict == Gvcp::Verdict::Pending)
        Gvcp::PendingMilliseconds(ack, number);
    if (verdict == Gvcp::Verdict::Answer) {
        if (ack.status != Gvcp::STATUS_SUCCESS) {
            Gvcp::WrittenCount(ack, number);
            sink = Gvcp::DescribeStatus(ack.status).size();
        } else if (command == Gvcp::READREG_CMD) {
            std::vector<uint32_t> values(units);
            Gvcp::ReadRegistersValues(ack, units, values.data());
            for (uint32_t value : values)
                sink = sink + value;
        } else if (command == Gvcp::READMEM_CMD) {
            const uint8_t* bytes = nullptr;
            if (Gvcp::ReadMemoryData(ack, ack.payloadSize >= 4 ? Gvcp::GetU32(ack.payload) : 0, 4 * units,
                                     &bytes))
                for (size_t i = 0; i < 4 * units; ++i)
                    sink = sink + bytes[i];
        } else {
            Gvcp::WrittenCount(ack, number);
        }
    }
    sink = sink + number;

    // The same datagram as an answer to a discovery, twice: the second is the same device.
    std::vector<LxGevDeviceInfo> devices;
    AcceptDiscoveryAnswer(datagram, length, requestId, 0x7F000001, "lo", devices);
    AcceptDiscoveryAnswer(datagram, length, requestId, 0x7F000001, "lo", devices);
    for (const LxGevDeviceInfo& device : devices)
        sink = sink + device.vendorName.GetLength() + device.userDefinedName.GetLength();
    return 0;
}
