#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "GenParameterArrayManager.h"
#include "GenParameterInternal.h"
#include "LxGenBoolean.h"
#include "LxGenCategory.h"
#include "LxGenCommand.h"
#include "LxGenEnum.h"
#include "LxGenEnumEntry.h"
#include "LxGenFloat.h"
#include "LxGenInteger.h"
#include "LxGenParameter.h"
#include "LxGenRegister.h"
#include "LxGenString.h"

namespace LxGenICamLib {

// The state behind an LxGenParameterArray. Derived arrays may put a derived object in its place.
class GenParameterArray {
public:
    GenParameterArray() = default;
    GenParameterArray(const GenParameterArray&) = delete;
    GenParameterArray& operator=(const GenParameterArray&) = delete;
    virtual ~GenParameterArray();

    // Deletes the chunk adapter, the parameters and the categories; keeps the rest.
    void Clear();

    GenApi::INodeMap* nodeMap = nullptr;  // not owned
    GenApi::IPort* port = nullptr;        // not owned
    std::unique_ptr<GenApi::CChunkAdapter> chunkAdapter;
    // Names compare byte-wise; the list owns the parameters and defines the index.
    std::map<std::string, LxGenParameter*, std::less<>> parameterMap;
    std::vector<LxGenParameter*> parameterList;
    std::map<std::string, LxGenCategory*, std::less<>> categoryMap;
    std::vector<LxGenCategory*> categoryList;
    // The categories' places that the parameters' paths are composed from; a deque, so that
    // places already handed out stay where they are.
    std::deque<CategoryPlace> categoryPlaces;
    // Polls may run on several threads; each claims the time since the one before.
    std::atomic<int64_t> lastPollTick{0};
    bool factoryMode = false;
    // While a refresh runs (Poll, InvalidateCache), the records told of a change, in order, each
    // once: they hear of it once the values their sinks will read are read ahead. Null otherwise;
    // touched only with the node map's lock held.
    std::vector<GenParameterInternal*>* heldChanges = nullptr;
};

// The concrete classes that Build creates; each creates its empty record.
template <class Public>
class GenParameterOf : public Public {
public:
    GenParameterOf() : Public(new GenParameterInternal) {}
    GenParameterInternal& Record() { return *this->m_internal; }
};

class GenParameterBoolean : public GenParameterOf<LxGenBoolean> {};
class GenParameterCommand : public GenParameterOf<LxGenCommand> {};
class GenParameterFloat : public GenParameterOf<LxGenFloat> {};
class GenParameterInteger : public GenParameterOf<LxGenInteger> {};
class GenParameterString : public GenParameterOf<LxGenString> {};
class GenParameterRegister : public GenParameterOf<LxGenRegister> {};

class GenParameterEnum : public GenParameterOf<LxGenEnum> {
public:
    // The entries go first; the base then deletes the record.
    ~GenParameterEnum() override;
};

class GenCategory : public LxGenCategory {
public:
    GenCategory() : LxGenCategory(new GenParameterInternal) {}
    GenParameterInternal& Record() { return *m_internal; }
};

class GenEnumEntry : public LxGenEnumEntry {
public:
    GenEnumEntry() : LxGenEnumEntry(new GenEnumEntryInternal) {}
    GenEnumEntryInternal& Record() { return *m_internal; }
};

}  // namespace LxGenICamLib
