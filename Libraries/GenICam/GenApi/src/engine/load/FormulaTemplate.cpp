#include "engine/load/FormulaTemplate.h"

#include <cstring>
#include <mutex>

#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

namespace {

// Compiled formulas of every description loaded by the process, by mode and text. Devices of one
// model share their formulas, so loading a description again compiles nothing. An open-addressing
// table, at most half full; entries are only ever removed all at once.
class TemplateCache {
public:
    using Pointer = std::shared_ptr<const FormulaTemplate>;

    // Under the lock.
    const Pointer* Find(uint32_t hash, FormulaMode mode, std::string_view text) const {
        if (m_slots.empty())
            return nullptr;
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (!slot.compiled)
                return nullptr;
            if (slot.hash == hash && slot.length == text.size() && slot.mode == mode &&
                std::memcmp(slot.text, text.data(), text.size()) == 0)
                return &slot.compiled;
        }
    }

    // Under the lock; text is the template's own copy.
    void Insert(uint32_t hash, FormulaMode mode, std::string_view text, const Pointer& compiled);

    std::mutex lock;  // held only to look up or insert

private:
    struct Slot {
        uint32_t hash;
        const char* text;
        uint32_t length;
        FormulaMode mode;
        Pointer compiled;  // null for a free slot
    };
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// Far more than the formulas of a handful of large descriptions; past it the cache starts over.
constexpr size_t kMaxCachedTemplates = 50000;

void TemplateCache::Insert(uint32_t hash, FormulaMode mode, std::string_view text, const Pointer& compiled) {
    if (Find(hash, mode, text))
        return;  // another thread compiled the same text meanwhile
    if (m_count >= kMaxCachedTemplates) {
        m_slots.clear();
        m_mask = 0;
        m_count = 0;
    }
    if (2 * (m_count + 1) > m_slots.size())
        Grow();
    size_t at = hash & m_mask;
    while (m_slots[at].compiled)
        at = (at + 1) & m_mask;
    m_slots[at] = Slot{hash, text.data(), static_cast<uint32_t>(text.size()), mode, compiled};
    ++m_count;
}

void TemplateCache::Grow() {
    std::vector<Slot> old(m_slots.empty() ? 1024 : 2 * m_slots.size());
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (!slot.compiled)
            continue;
        size_t at = slot.hash & m_mask;
        while (m_slots[at].compiled)
            at = (at + 1) & m_mask;
        m_slots[at] = std::move(slot);
    }
}

TemplateCache& Templates() {
    static TemplateCache* cache = new TemplateCache;  // stays valid for node maps made during exit
    return *cache;
}

using Identifier = FormulaTemplate::Identifier;
using Member = FormulaTemplate::Member;
using Special = FormulaTemplate::Special;

struct Recording {
    std::vector<Identifier>& identifiers;  // the thread's scratch list, copied once at the end
    const char* text;
};

// Every name is known to the template; the compiler asks once per distinct name, so the slots
// are the identifiers in order of first use.
int RecordIdentifier(void* context, const char* name, size_t length) {
    Recording& recording = *static_cast<Recording*>(context);
    std::vector<Identifier>& identifiers = recording.identifiers;
    identifiers.push_back(FormulaTemplate::Describe(recording.text, name, length));
    return static_cast<int>(identifiers.size() - 1);
}

}  // namespace

FormulaTemplate::Identifier FormulaTemplate::Describe(const char* text, const char* name, size_t length) {
    const std::string_view whole(name, length);
    const size_t dot = whole.find('.');
    Identifier identifier{};
    identifier.offset = static_cast<uint32_t>(name - text);
    identifier.length = static_cast<uint32_t>(length);
    identifier.baseLength = static_cast<uint32_t>(dot == std::string_view::npos ? length : dot);
    identifier.head = Head(name, length);
    identifier.baseHead = Head(name, identifier.baseLength);
    identifier.member = Member::None;
    if (dot != std::string_view::npos) {
        const std::string_view member = whole.substr(dot + 1);
        identifier.member = member == "Value"                     ? Member::Value
                            : member == "Min"                     ? Member::Min
                            : member == "Max"                     ? Member::Max
                            : member == "Inc"                     ? Member::Inc
                            : member.compare(0, 6, "Entry.") == 0 ? Member::Entry
                                                                  : Member::Other;
    }
    identifier.special = whole == "TO"     ? Special::To
                         : whole == "FROM" ? Special::From
                         : whole == "PI"   ? Special::Pi
                         : whole == "E"    ? Special::E
                                           : Special::None;
    return identifier;
}

std::shared_ptr<const FormulaTemplate> FormulaTemplate::Compiled(const char* text, FormulaMode mode) {
    TemplateCache& cache = Templates();
    const std::string_view key(text);
    const uint32_t hash = NodeMap::HashOf(key);
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        if (const TemplateCache::Pointer* found = cache.Find(hash, mode, key))
            return *found;
    }
    auto entry = std::make_shared<FormulaTemplate>();
    std::string_view ownedKey;
    try {
        thread_local std::vector<Identifier> identifiers;
        identifiers.clear();
        Recording recording{identifiers, text};
        entry->formula = Formula::Compile(key, mode, RecordIdentifier, &recording);
        entry->identifiers.assign(identifiers.begin(), identifiers.end());
        entry->valid = true;
        ownedKey = entry->formula.GetText();
    } catch (const FormulaError&) {
        // Compiled again by the node, which knows its variables and says why.
        entry->valid = false;
        entry->failedText.assign(key.data(), key.size());
        ownedKey = entry->failedText;
    }
    TemplateCache::Pointer shared(std::move(entry));
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.Insert(hash, mode, ownedKey, shared);
    return shared;
}

}  // namespace Impl
}  // namespace GenApi
