#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenBoolean.h"
#include "LxGenCategory.h"
#include "LxGenCommand.h"
#include "LxGenEnum.h"
#include "LxGenFloat.h"
#include "LxGenInteger.h"
#include "LxGenParameter.h"
#include "LxGenRegister.h"
#include "LxGenString.h"
#include "LxGenTypes.h"
#include "LxResult.h"
#include "LxString.h"
#include "LxStringList.h"

namespace GenApi {
struct INodeMap;
}

namespace LxGenICamLib {
class GenParameterArray;
class GenParameterArrayManager;
}  // namespace LxGenICamLib

// The typed parameters and categories of one node map, filled by GenParameterArrayManager::Build.
// The array owns them; pointers handed out stay valid until the array is cleared or destroyed.
// Lookups never fail loudly: an unknown name or an index out of range gives null.
class LX_EXPORT LxGenParameterArray {
public:
    LxGenParameterArray();
    virtual ~LxGenParameterArray();
    LxGenParameterArray(const LxGenParameterArray&) = delete;
    LxGenParameterArray& operator=(const LxGenParameterArray&) = delete;

    // The parameter of exactly that name (case-sensitive), or null.
    LxGenParameter* Get(const LxString& name) const;
    LxGenParameter* operator[](const LxString& name) const { return Get(name); }
    // The parameter at that position (order of creation), or null.
    LxGenParameter* Get(uint32_t index) const;
    LxGenParameter* operator[](uint32_t index) const { return Get(index); }
    uint32_t GetCount() const;

    LxGenCategory* GetCategory(const LxString& name) const;
    // Categories are in post-order: every category follows those below it; "Root" is last.
    LxGenCategory* GetCategory(uint32_t index) const;
    uint32_t GetCategoryCount() const;

    // The node map given to the last Build, or null.
    GenApi::INodeMap* GetNodeMap() const;

    // The parameter of that name when it has that kind, else null (a wrong kind is logged).
    LxGenBoolean* GetBoolean(const LxString& name) const;
    LxGenCommand* GetCommand(const LxString& name) const;
    LxGenEnum* GetEnum(const LxString& name) const;
    LxGenFloat* GetFloat(const LxString& name) const;
    LxGenInteger* GetInteger(const LxString& name) const;
    LxGenRegister* GetRegister(const LxString& name) const;
    LxGenString* GetString(const LxString& name) const;

    // Shortcuts by name: NOT_FOUND when the array has no parameter of that name and kind,
    // otherwise the result of the typed operation.
    LxResult GetIntegerValue(const LxString& name, int64_t& value) const;
    LxResult SetIntegerValue(const LxString& name, int64_t value);
    LxResult GetFloatValue(const LxString& name, double& value) const;
    LxResult SetFloatValue(const LxString& name, double value);
    LxResult GetEnumValue(const LxString& name, LxString& value) const;
    LxResult GetEnumValue(const LxString& name, int64_t& value) const;
    LxResult SetEnumValue(const LxString& name, const LxString& value);
    LxResult SetEnumValue(const LxString& name, int64_t value);
    LxResult GetBooleanValue(const LxString& name, bool& value) const;
    LxResult SetBooleanValue(const LxString& name, bool value);
    LxResult GetStringValue(const LxString& name, LxString& value) const;
    LxResult SetStringValue(const LxString& name, const LxString& value);
    // The minimum, then the maximum; when the minimum fails, max is left unchanged.
    LxResult GetIntegerRange(const LxString& name, int64_t& min, int64_t& max) const;
    LxResult GetFloatRange(const LxString& name, double& min, double& max) const;
    LxResult ExecuteCommand(const LxString& name);

    // Lets the node map invalidate polled nodes; passes the time since the last successful poll
    // (0 the first time). Parameters with sinks that the poll changed are read again, together in
    // a few stacked reads, before their sinks hear of it.
    LxResult Poll();
    // Drops every value the node map keeps; the parameters with sinks are read again, together,
    // before their sinks hear of it.
    LxResult InvalidateCache();
    // Reads ahead the access modes and values of the parameters named (of every parameter for an
    // empty list; unknown names are skipped), in as few transfers as the port allows: see
    // GenApi::INodeMap::Prefetch. Values that the description lets the node map keep are kept;
    // the others only within a read batch (LxGenReadBatch) around this call and the reads.
    LxResult Prefetch(const LxStringList& names = LxStringList());
    // What the node map keeps of the values it reads (RegisterCacheOn unless set; Build sets what
    // LXGENICAM_REGISTER_CACHE says, off, on or check, when it is set). Setting it drops every
    // value kept. STATE_ERROR without a node map, INVALID_PARAMETER for no policy of the list.
    LxResult SetRegisterCache(LxGenRegisterCache policy);
    LxGenRegisterCache GetRegisterCache() const;
    // Need a chunk adapter, which arrays filled by Build do not have: NOT_SUPPORTED otherwise.
    LxResult AttachDataChunks(uint8_t* buffer, uint32_t length);
    LxResult DetachDataChunks();

    // The access mode of the port given to Build; LxGenAccessModeUndefined without a port.
    LxGenAccessMode GetAccessMode() const;

protected:
    // For derived arrays with a derived internal object; takes ownership.
    explicit LxGenParameterArray(LxGenICamLib::GenParameterArray* internal);
    LxGenICamLib::GenParameterArray* GetInternal() const { return m_internal; }

private:
    friend class LxGenICamLib::GenParameterArrayManager;
    LxGenICamLib::GenParameterArray* m_internal;
};
