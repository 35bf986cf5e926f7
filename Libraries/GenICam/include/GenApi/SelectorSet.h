#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "GenApi/IBase.h"
#include "GenApi/IEnumEntry.h"
#include "GenApi/INode.h"
#include "GenApi/IValue.h"
#include "GenApi/Types.h"

namespace GenApi {

// The selectors of one feature and a walk over every combination of their values.
//
// The set holds the selectors that select the feature and, recursively, the selectors of those
// selectors, each once. A selector always comes after the selectors that select it, so the first
// one is selected by nothing. The walk is an odometer: the last selector changes fastest, and
// whenever a selector changes, every selector after it starts again at its first value.
//
// Values walked: the entries of an enumeration in their order (only the available ones, unless
// asked otherwise), an integer from its Min to its Max by its Inc (at most kMaxIntegerValues of
// them), a boolean false then true, each taken anew when the selector starts again. A selector
// that is not writable, or of another kind, keeps its value. Outer values under which a selector
// has no value to take (no available entry, a Max below the Min) are skipped. The values of the
// readable selectors at construction are remembered for Restore.
//
// Exceptions of the nodes (GenericException) pass to the caller. The set keeps pointers to the
// nodes: the node map must outlive it.
class LX_EXPORT CSelectorSet {
public:
    // Integer selectors with a wider range are walked over their first values only.
    static constexpr int64_t kMaxIntegerValues = 65536;

    // An empty set for a null pointer or something that is not a node.
    explicit CSelectorSet(IBase* feature);

    // True when no selector selects the feature.
    bool IsEmpty() const { return m_selectors.empty(); }

    // Sets every selector to its first value. False when there is no combination at all (a
    // selector without any value to take); the selectors set so far keep their new values.
    bool SetFirst();

    // Steps to the next combination; false when none is left (or SetFirst was not called, or did
    // not succeed, or Restore came since). With skipNonAvailable false, enumeration entries that are
    // implemented but not available are walked too; they are then set without verification.
    bool SetNext(bool skipNonAvailable = true);

    // Puts back the values remembered at construction, outermost selector first. Every selector
    // is tried; the first exception is raised after the others were put back.
    void Restore();

    // The current combination: "[Sel1=Val1, Sel2=Val2]" with each selector's value text.
    gcstring ToString();

    // The selectors, in the set's order.
    void GetSelectors(value_vector& selectors) const;

private:
    enum class Kind { Fixed, Enumeration, Integer, Boolean };
    struct Selector {
        IValue* value = nullptr;
        INode* node = nullptr;
        Kind kind = Kind::Fixed;
        gcstring saved;
        bool hasSaved = false;
        // The current walk: kept at its value (not writable), or over the enumeration's
        // entries, or over count values from min by inc.
        bool keep = true;
        std::vector<IEnumEntry*> entries;
        int64_t min = 0;
        int64_t inc = 1;
        int64_t count = 0;
        int64_t position = 0;
    };

    void Collect(INode* node, std::vector<INode*>& entered);
    // Completes a combination: the selectors from index on start at their first values; when one
    // has no value, the nearest selector before it that has another one steps on. False when
    // no combination is left.
    bool Settle(size_t index, bool skipNonAvailable);
    // Prepares a selector's values; false when it has none.
    bool Begin(Selector& selector, bool skipNonAvailable);
    // Moves to the selector's next value; false when none is left.
    bool Advance(Selector& selector, bool skipNonAvailable);
    // Moves to the first qualifying enumeration entry at or after position.
    bool SeekEntry(Selector& selector, int64_t position, bool skipNonAvailable);
    void Apply(Selector& selector);

    std::vector<Selector> m_selectors;
    bool m_positioned = false;
};

}  // namespace GenApi
