#include "engine/Elements.h"

#include <cstring>

namespace GenApi {
namespace Impl {

namespace {

struct Known {
    const char* name;
    El id;
};

#define LX_ELEMENT(name) {#name, El::name}
const Known kKnown[] = {
    LX_ELEMENT(Bit),
    LX_ELEMENT(Inc),
    LX_ELEMENT(LSB),
    LX_ELEMENT(MSB),
    LX_ELEMENT(Max),
    LX_ELEMENT(Min),
    LX_ELEMENT(Sign),
    LX_ELEMENT(Unit),
    LX_ELEMENT(pInc),
    LX_ELEMENT(pMax),
    LX_ELEMENT(pMin),
    LX_ELEMENT(Slope),
    LX_ELEMENT(Value),
    LX_ELEMENT(pPort),
    LX_ELEMENT(Length),
    LX_ELEMENT(pAlias),
    LX_ELEMENT(pError),
    LX_ELEMENT(pIndex),
    LX_ELEMENT(pValue),
    LX_ELEMENT(Address),
    LX_ELEMENT(ChunkID),
    LX_ELEMENT(DocuURL),
    LX_ELEMENT(EventID),
    LX_ELEMENT(Formula),
    LX_ELEMENT(IncMode),
    LX_ELEMENT(OnValue),
    LX_ELEMENT(ToolTip),
    LX_ELEMENT(pLength),
    LX_ELEMENT(Cachable),
    LX_ELEMENT(Constant),
    LX_ELEMENT(IsLinear),
    LX_ELEMENT(OffValue),
    LX_ELEMENT(Symbolic),
    LX_ELEMENT(pAddress),
    LX_ELEMENT(pChunkID),
    LX_ELEMENT(pFeature),
    LX_ELEMENT(Endianess),
    LX_ELEMENT(EnumEntry),
    LX_ELEMENT(Extension),
    LX_ELEMENT(FormulaTo),
    LX_ELEMENT(pIsLocked),
    LX_ELEMENT(pSelected),
    LX_ELEMENT(pVariable),
    LX_ELEMENT(AccessMode),
    LX_ELEMENT(Expression),
    LX_ELEMENT(Streamable),
    LX_ELEMENT(Visibility),
    LX_ELEMENT(pCastAlias),
    LX_ELEMENT(pValueCopy),
    LX_ELEMENT(Description),
    LX_ELEMENT(DisplayName),
    LX_ELEMENT(FormulaFrom),
    LX_ELEMENT(PollingTime),
    LX_ELEMENT(StructEntry),
    LX_ELEMENT(CommandValue),
    LX_ELEMENT(ExposeStatic),
    LX_ELEMENT(IsDeprecated),
    LX_ELEMENT(NumericValue),
    LX_ELEMENT(ValueDefault),
    LX_ELEMENT(ValueIndexed),
    LX_ELEMENT(pInvalidator),
    LX_ELEMENT(pIsAvailable),
    LX_ELEMENT(IntSwissKnife),
    LX_ELEMENT(MergePriority),
    LX_ELEMENT(SwapEndianess),
    LX_ELEMENT(ValidValueSet),
    LX_ELEMENT(pBlockPolling),
    LX_ELEMENT(pCommandValue),
    LX_ELEMENT(pValueDefault),
    LX_ELEMENT(pValueIndexed),
    LX_ELEMENT(CacheChunkData),
    LX_ELEMENT(IsSelfClearing),
    LX_ELEMENT(Representation),
    LX_ELEMENT(pIsImplemented),
    LX_ELEMENT(DisplayNotation),
    LX_ELEMENT(DisplayPrecision),
    LX_ELEMENT(ImposedAccessMode),
};
#undef LX_ELEMENT

// Element names are short and mostly differ in their length and outer letters, so those pick the
// slot; loads of the first and last bytes then confirm the candidate without a byte loop.
uint32_t SlotHash(const char* name, size_t length) {
    const auto first = static_cast<unsigned char>(name[0]);
    const auto last = static_cast<unsigned char>(name[length - 1]);
    const auto beforeLast = static_cast<unsigned char>(name[length - 2]);
    return static_cast<uint32_t>(length * 0x9E37u) ^ (first * 0x85EBu) ^ (last * 0xC2B3u) ^ (beforeLast * 0x27D5u);
}

uint64_t Load8(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

uint32_t Load4(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

bool SameText(const char* a, const char* b, size_t length) {
    if (length >= 8) {
        if (Load8(a) != Load8(b) || Load8(a + length - 8) != Load8(b + length - 8))
            return false;
        return length <= 16 || !std::memcmp(a + 8, b + 8, length - 16);
    }
    if (length >= 4)
        return Load4(a) == Load4(b) && Load4(a + length - 4) == Load4(b + length - 4);
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

class ElementTable {
public:
    ElementTable() {
        for (const Known& known : kKnown) {
            const size_t length = std::strlen(known.name);
            size_t slot = SlotHash(known.name, length) & kMask;
            while (m_slots[slot].name)
                slot = (slot + 1) & kMask;
            m_slots[slot] = Slot{known.name, static_cast<uint8_t>(length), known.id};
        }
    }

    El Find(const char* name) const {
        const size_t length = std::strlen(name);
        if (length < 3)  // no element of the schema has a shorter name
            return El::Unknown;
        for (size_t slot = SlotHash(name, length) & kMask; m_slots[slot].name; slot = (slot + 1) & kMask) {
            const Slot& candidate = m_slots[slot];
            if (candidate.length == length && SameText(candidate.name, name, length))
                return candidate.id;
        }
        return El::Unknown;
    }

private:
    static constexpr size_t kMask = 255;  // well over twice the number of names
    struct Slot {
        const char* name = nullptr;
        uint8_t length = 0;
        El id = El::Unknown;
    };
    Slot m_slots[kMask + 1];
};

}  // namespace

El ElementOf(const char* name) {
    static const ElementTable table;  // ready however early the first description is loaded
    return table.Find(name);
}

}  // namespace Impl
}  // namespace GenApi
