#include "LxGenFile.h"

#include "GenFile.h"
#include "GenParameterInternal.h"
#include "LxGenParameterArray.h"

namespace {

const char* const kSource = "Libraries/LxGenICam/LxGenFile";
const char* const kNullArray = "Parameter array pointer NULL";

// Holds back the change reports of the file access parameters while a transfer runs; they end
// switched on.
class UpdatesHeldBack {
public:
    explicit UpdatesHeldBack(LxGenICamLib::GenFile* file) : m_file(file) { m_file->SetUpdatesEnabled(false); }
    ~UpdatesHeldBack() { m_file->SetUpdatesEnabled(true); }
    UpdatesHeldBack(const UpdatesHeldBack&) = delete;
    UpdatesHeldBack& operator=(const UpdatesHeldBack&) = delete;

private:
    LxGenICamLib::GenFile* m_file;
};

LxResult NullArray(int line, const char* function) {
    return LxGenICamLib::LogFailure(LxResultCode::INVALID_PARAMETER, kSource, line, function, "%s",
                                    kNullArray);
}

}  // namespace

LxGenFile::LxGenFile() : m_internal(new LxGenICamLib::GenFile()) {}

LxGenFile::~LxGenFile() {
    delete m_internal;
}

LxResult LxGenFile::Open(LxGenParameterArray* array, const LxString& name, LxGenOpenMode mode) {
    if (mode != LxGenOpenModeWrite && mode != LxGenOpenModeRead)
        return LxGenICamLib::LogFailure(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, "LxGenFile::Open",
                                        "%s", "Requested access mode does not exist");
    if (!array)
        return NullArray(__LINE__, "LxGenFile::Open");
    return LxGenICamLib::ToLxResult(
        m_internal->Open(array, array->GetNodeMap(), name, mode == LxGenOpenModeRead));
}

LxResult LxGenFile::Close() {
    return LxGenICamLib::ToLxResult(m_internal->Close());
}

LxResult LxGenFile::Read(void* buffer, int64_t length, int64_t& count) {
    UpdatesHeldBack heldBack(m_internal);
    return LxGenICamLib::ToLxResult(m_internal->Read(buffer, length, count));
}

LxResult LxGenFile::Write(const void* buffer, int64_t length, int64_t& count) {
    UpdatesHeldBack heldBack(m_internal);
    return LxGenICamLib::ToLxResult(m_internal->Write(buffer, length, count));
}

LxResult LxGenFile::ReadTo(const LxString& path) {
    UpdatesHeldBack heldBack(m_internal);
    return LxGenICamLib::ToLxResult(m_internal->ReadTo(path));
}

LxResult LxGenFile::WriteFrom(const LxString& path) {
    UpdatesHeldBack heldBack(m_internal);
    return LxGenICamLib::ToLxResult(m_internal->WriteFrom(path));
}

LxResult LxGenFile::GetStatus(LxString& status) {
    LxString text;
    LxResult result = LxGenICamLib::ToLxResult(m_internal->GetStatus(text));
    if (result.IsOK())
        status = text;
    return result;
}

LxResult LxGenFile::GetProgress(int64_t& done, int64_t& total) {
    done = 0;
    total = 0;
    return LxGenICamLib::ToLxResult(m_internal->GetProgress(done, total));
}

LxString LxGenFile::GetLastErrorMessage() const {
    return m_internal->GetLastErrorMessage();
}

bool LxGenFile::IsOpened() const {
    return m_internal->IsOpened();
}

void LxGenFile::GetFiles(LxGenParameterArray* array, LxStringList& files) {
    if (!array) {
        files.Clear();
        NullArray(__LINE__, "LxGenFile::GetFiles");
        return;
    }
    LxGenICamLib::GenFile::GetFiles(array->GetNodeMap(), files);
}

bool LxGenFile::IsSupported(LxGenParameterArray* array) {
    if (!array) {
        NullArray(__LINE__, "LxGenFile::IsSupported");
        return false;
    }
    return LxGenICamLib::GenFile::IsSupported(array->GetNodeMap());
}

bool LxGenFile::IsReadable(LxGenParameterArray* array, const LxString& name) {
    if (!array) {
        NullArray(__LINE__, "LxGenFile::IsReadable");
        return false;
    }
    return LxGenICamLib::GenFile::IsAccessModeAvailable(array->GetNodeMap(), name, "Read");
}

bool LxGenFile::IsWritable(LxGenParameterArray* array, const LxString& name) {
    if (!array) {
        NullArray(__LINE__, "LxGenFile::IsWritable");
        return false;
    }
    return LxGenICamLib::GenFile::IsAccessModeAvailable(array->GetNodeMap(), name, "Write");
}
