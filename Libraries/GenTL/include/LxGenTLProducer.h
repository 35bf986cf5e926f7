#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "LxExport.h"
#include "LxGenTLInfo.h"
#include "LxResult.h"
#include "LxString.h"

class LxGenParameterArray;

namespace GenApi {
class CNodeMapRef;
}

namespace LxGenTLLib {
class ProducerSession;
class PortNodeMap;
}  // namespace LxGenTLLib

// A GenTL producer loaded and opened: its shared library (dlopen; the mandatory functions
// resolved, the optional ones where it has them), GCInitLib, its system module (TLOpen) and
// the interfaces it lists. Every object of the process that opens the same file shares one
// loaded producer, which is closed (GCCloseLib, dlclose) once the last of them, the devices
// opened on it included, is gone. Nothing a producer does is let out as an exception: every
// failure is a result naming the GenTL function, its error and the producer's own text.
//
//     LxGenTLProducer producer;
//     LxResult result = producer.Open("lxgenicam-soft");   // found on GENICAM_GENTL64_PATH
//     std::vector<LxGenTLDeviceInfo> devices;
//     if (result.IsOK())
//         result = producer.ListDevices(devices);
class LX_EXPORT LxGenTLProducer {
public:
    LxGenTLProducer();
    virtual ~LxGenTLProducer();
    LxGenTLProducer(const LxGenTLProducer&) = delete;
    LxGenTLProducer& operator=(const LxGenTLProducer&) = delete;

    // A path, or a name looked for as LxGenTLProducerFiles::Resolve does. NOT_FOUND, LOAD_ERROR
    // (not a shared library, a mandatory function missing, GCInitLib failed), or the error of
    // TLOpen.
    LxResult Open(const LxString& producer);
    LxResult Close();
    bool IsOpen() const;

    const LxGenTLProducerInfo& GetInfo() const;
    // Every device of every interface, after asking each list to be updated (the producer may
    // wait up to timeoutMs for each).
    LxResult ListDevices(std::vector<LxGenTLDeviceInfo>& devices, uint32_t timeoutMs = 500);

    // The system module's own node map and parameters (transport settings), loaded through its
    // port on first use; null with why when it does not load.
    LxGenParameterArray* GetSystemParameters(LxResult* why = nullptr);
    GenApi::CNodeMapRef* GetSystemNodeMap(LxResult* why = nullptr);

    // For LxGenTLDevice: the loaded producer shared.
    const std::shared_ptr<LxGenTLLib::ProducerSession>& Session() const { return m_session; }

private:
    std::shared_ptr<LxGenTLLib::ProducerSession> m_session;
};
