// The stacked read of the GigE Vision port: what a node map reads ahead, in as few commands as the
// device takes.
#include <algorithm>
#include <cstring>

#include "GevPortImpl.h"
#include "LxGevResultCodes.h"

namespace LxGevPortLib {

using QoUtilsLib::Result;

// Entries whose words touch or overlap, merged: the words from first to end (wire addresses,
// multiples of 4), their bytes as they come and, word by word, whether each came or the device
// refused the command that held it.
struct GevPortImpl::StackedRange {
    uint64_t first = 0;
    uint64_t end = 0;
    size_t entries = 0;
    bool byRegisters = false;  // read by READREG, word by word
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> words;  // kUnread, kRead or kRefused

    static constexpr uint8_t kUnread = 0, kRead = 1, kRefused = 2;
    void Mark(uint64_t from, uint64_t to, uint8_t state) {
        std::fill(words.begin() + static_cast<long>((from - first) / 4),
                  words.begin() + static_cast<long>((to - first) / 4), state);
    }
    // What came of the words from..to: kRead when all came, kRefused when the device refused one.
    uint8_t Of(uint64_t from, uint64_t to) const {
        uint8_t state = kRead;
        for (uint64_t at = (from - first) / 4; at < (to - first) / 4; ++at) {
            if (words[at] == kRefused)
                return kRefused;
            if (words[at] == kUnread)
                state = kUnread;
        }
        return state;
    }
};

void GevPortImpl::ReadStackedLocked(GenApi::PORT_REGISTER_STACK_ENTRY* entries,
                                    const std::vector<size_t>& wanted, const std::vector<uint64_t>& wires,
                                    bool* filled) {
    // The words each entry lies in, by where they start.
    struct Cover {
        uint64_t first, end;
        size_t at;  // in wanted
    };
    std::vector<Cover> covers(wanted.size());
    for (size_t at = 0; at < wanted.size(); ++at)
        covers[at] = {wires[at] & ~uint64_t(3), (wires[at] + entries[wanted[at]].Size + 3) & ~uint64_t(3),
                      at};
    std::sort(covers.begin(), covers.end(), [](const Cover& a, const Cover& b) {
        return a.first != b.first ? a.first < b.first : a.end < b.end;
    });
    const bool concatenation = (m_capability.load() & Gvcp::Capability::kConcatenation) != 0;
    std::vector<StackedRange> ranges;
    std::vector<size_t> rangeOf(wanted.size());
    for (const Cover& cover : covers) {
        const bool word = entries[wanted[cover.at]].Size == 4 && wires[cover.at] % 4 == 0;
        if (ranges.empty() || cover.first > ranges.back().end) {
            ranges.emplace_back();
            ranges.back().first = cover.first;
            ranges.back().byRegisters = word;
        }
        StackedRange& range = ranges.back();
        range.end = std::max(range.end, cover.end);
        range.byRegisters = range.byRegisters && word;
        ++range.entries;
        rangeOf[cover.at] = ranges.size() - 1;
    }
    for (StackedRange& range : ranges) {
        range.bytes.assign(static_cast<size_t>(range.end - range.first), 0);
        range.words.assign(range.bytes.size() / 4, StackedRange::kUnread);
        // A device that takes one register per READREG reads a run of them faster by READMEM.
        if (!concatenation && range.end - range.first > 4)
            range.byRegisters = false;
    }

    ReadWordsLocked(ranges);
    for (StackedRange& range : ranges)
        if (!range.byRegisters && StillAnsweringLocked())
            ReadBlocksLocked(range);

    for (size_t at = 0; at < wanted.size(); ++at) {
        GenApi::PORT_REGISTER_STACK_ENTRY& entry = entries[wanted[at]];
        const StackedRange& range = ranges[rangeOf[at]];
        const uint64_t first = wires[at] & ~uint64_t(3);
        const uint64_t end = (wires[at] + entry.Size + 3) & ~uint64_t(3);
        const uint8_t state = range.Of(first, end);
        if (state == StackedRange::kRead) {
            std::memcpy(entry.pBuffer, range.bytes.data() + (wires[at] - range.first), entry.Size);
            filled[wanted[at]] = true;
        } else if (state == StackedRange::kRefused && range.entries > 1 && !range.byRegisters &&
                   StillAnsweringLocked()) {
            // A merged READMEM the device refused: this entry alone may still be read.
            filled[wanted[at]] = ReadBytesLocked(wires[at], static_cast<uint8_t*>(entry.pBuffer),
                                                 static_cast<int64_t>(entry.Size))
                                     .IsOK();
        }
    }
}

void GevPortImpl::ReadWordsLocked(std::vector<StackedRange>& ranges) {
    std::vector<uint32_t> addresses;
    std::vector<std::pair<size_t, uint64_t>> places;  // range and word address
    for (size_t r = 0; r < ranges.size(); ++r)
        if (ranges[r].byRegisters)
            for (uint64_t at = ranges[r].first; at < ranges[r].end; at += 4) {
                addresses.push_back(static_cast<uint32_t>(at));
                places.emplace_back(r, at);
            }
    std::vector<uint32_t> values(addresses.size());
    auto mark = [&](size_t from, size_t to, uint8_t state) {
        for (size_t i = from; i < to; ++i) {
            StackedRange& range = ranges[places[i].first];
            const uint64_t at = places[i].second;
            if (state == StackedRange::kRead)
                Gvcp::PutU32(range.bytes.data() + (at - range.first), values[i]);
            range.Mark(at, at + 4, state);
        }
    };
    // Spans of one packet each. A span the device refuses: the registers before the failing one
    // came; where the device does not tell which one failed, each half is read on its own.
    const size_t perPacket =
        (m_capability.load() & Gvcp::Capability::kConcatenation) ? Gvcp::kMaxReadRegisters : 1;
    std::vector<std::pair<size_t, size_t>> spans;  // the next one last
    for (size_t at = 0; at < addresses.size(); at += perPacket)
        spans.emplace_back(at, std::min(at + perPacket, addresses.size()));
    std::reverse(spans.begin(), spans.end());
    while (!spans.empty()) {
        const size_t first = spans.back().first, end = spans.back().second;
        spans.pop_back();
        RefusedRead refused;
        const Result result = ReadRegistersLocked(&addresses[first], &values[first], end - first, &refused);
        if (result.IsOK()) {
            mark(first, end, StackedRange::kRead);
            continue;
        }
        if (result.GetCode() != LxGevResultCode::DEVICE_ERROR)
            return;  // the device answers no more, or not to the point: the rest stays unread
        if (refused.located) {
            const size_t failed = first + refused.read;
            mark(first, failed, StackedRange::kRead);
            mark(failed, failed + 1, StackedRange::kRefused);
            if (failed + 1 < end)
                spans.emplace_back(failed + 1, end);
        } else if (end - first == 1) {
            mark(first, end, StackedRange::kRefused);
        } else {
            const size_t middle = first + (end - first) / 2;
            spans.emplace_back(middle, end);
            spans.emplace_back(first, middle);
        }
    }
}

void GevPortImpl::ReadBlocksLocked(StackedRange& range) {
    for (uint64_t at = range.first; at < range.end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(Gvcp::kMaxMemoryBlock, range.end - at));
        const Result result =
            ReadMemoryLocked(static_cast<uint32_t>(at), range.bytes.data() + (at - range.first), n);
        if (result.IsOK())
            range.Mark(at, at + n, StackedRange::kRead);
        else if (result.GetCode() == LxGevResultCode::DEVICE_ERROR)
            range.Mark(at, at + n, StackedRange::kRefused);
        else
            return;
        at += n;
    }
}

}  // namespace LxGevPortLib
