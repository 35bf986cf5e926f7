#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace GenApi {
namespace Impl {

// The ids of a fixed set of Count names, built while compiling and searched with one probe: the
// description's element names are looked up for every element. A name is keyed by its length
// and by words made of its first and last bytes, which hold all of its bytes up to 16; only
// longer names compare the bytes in between. The table picks a hash under which no two of its
// names share a slot, so a name is either the one its slot leads to or not in the table. The
// names must differ in their first eight bytes or in their length; a table whose names do not
// fails to compile, its search exceeding the compiler's limits. Slots, a power of two, should be
// well above the square of Count / 4 for the hash to be found in a few tries.
template <class Id, size_t Count, size_t Slots>
class NameTable {
public:
    struct Entry {
        const char* name;
        Id id;
    };

    constexpr NameTable(const Entry (&entries)[Count], Id unknown) {
        static_assert(Count < 255 && 4 * Count <= Slots && (Slots & (Slots - 1)) == 0,
                      "a power of two, at most a quarter full");
        // Place 0 is the unknown name, with a length no name has.
        m_places[0] = Place{Key{0, 0, ~uint64_t(0)}, nullptr, unknown};
        for (size_t i = 0; i < Count; ++i)
            m_places[i + 1] =
                Place{KeyOf(entries[i].name, LengthOf(entries[i].name)), entries[i].name, entries[i].id};
        for (m_seed = 0x9E3779B97F4A7C15ull;; m_seed += 0x5851F42D4C957F2Aull) {
            for (uint8_t& slot : m_slots)
                slot = 0;
            size_t placed = 1;
            for (; placed <= Count; ++placed) {
                uint8_t& slot = m_slots[SlotOf(m_places[placed].key)];
                if (slot)
                    break;
                slot = static_cast<uint8_t>(placed);
            }
            if (placed > Count)
                return;
        }
    }

    Id Find(const char* name) const {
        const size_t length = std::strlen(name);
        const Key key = KeyOf(name, length);
        const Place& place = m_places[m_slots[SlotOf(key)]];
        const uint64_t differs =
            (place.key.head ^ key.head) | (place.key.tail ^ key.tail) | (place.key.length ^ key.length);
        if (!differs && (length <= 16 || MiddleMatches(place.name, name, length)))
            return place.id;
        return m_places[0].id;
    }

private:
    struct Key {
        uint64_t head = 0;
        uint64_t tail = 0;
        uint64_t length = 0;
    };
    struct Place {
        Key key;
        const char* name = nullptr;
        Id id{};
    };

    static constexpr size_t LengthOf(const char* name) {
        size_t length = 0;
        while (name[length])
            ++length;
        return length;
    }
    // Little-endian words of a name's bytes, written out so that they can be built while
    // compiling; the compiler turns them into plain loads.
    static constexpr uint64_t Byte(const char* at, int shift) {
        return static_cast<uint64_t>(static_cast<unsigned char>(*at)) << shift;
    }
    static constexpr uint64_t Word4(const char* at) {
        return Byte(at, 0) | Byte(at + 1, 8) | Byte(at + 2, 16) | Byte(at + 3, 24);
    }
    static constexpr uint64_t Word8(const char* at) { return Word4(at) | Word4(at + 4) << 32; }
    // Reads only the name's own bytes: two words that may overlap, or single bytes.
    static constexpr Key KeyOf(const char* name, size_t length) {
        Key key{0, 0, length};
        if (length >= 8) {
            key.head = Word8(name);
            key.tail = Word8(name + length - 8);
        } else if (length >= 4) {
            key.head = Word4(name) | Word4(name + length - 4) << 32;
        } else if (length > 0) {
            key.head = Byte(name, 0) | Byte(name + length / 2, 8) | Byte(name + length - 1, 16);
        }
        return key;
    }
    // The first bytes and the length tell the table's names apart; the slot is the top bits of
    // their product with the seed.
    constexpr size_t SlotOf(const Key& key) const {
        return static_cast<size_t>(((key.head + key.length) * m_seed) >> (64 - kSlotBits));
    }
    static constexpr int BitsOf(size_t slots) { return slots > 1 ? 1 + BitsOf(slots / 2) : 0; }
    static constexpr int kSlotBits = BitsOf(Slots);

    // The bytes the key does not hold, of a name longer than 16.
    __attribute__((noinline)) static bool MiddleMatches(const char* entry, const char* name, size_t length) {
        return std::memcmp(entry + 8, name + 8, length - 16) == 0;
    }

    uint64_t m_seed = 0;
    uint8_t m_slots[Slots] = {};  // places of the names; 0 where none
    Place m_places[Count + 1] = {};
};

}  // namespace Impl
}  // namespace GenApi
