// A producer that misbehaves in one way, chosen when it is built (LX_FAULT_...): it forwards every
// call to lxgenicam-soft.cti (LX_SOFT_CTI) but the one it breaks, so that the consumer's guard
// against that one fault is tested against an otherwise sound producer.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "GenTLAbi.h"

using namespace GenTLAbi;

#define LX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Real {
#define LX_GENTL_FUNCTION(name, mandatory) P##name name = nullptr;
#include "GenTLFunctionList.h"
#undef LX_GENTL_FUNCTION
};

const Real& Forward() {
    static const Real real = [] {
        Real loaded;
        void* library = dlopen(LX_SOFT_CTI, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            std::abort();
#define LX_GENTL_FUNCTION(name, mandatory) loaded.name = reinterpret_cast<P##name>(dlsym(library, #name));
#include "GenTLFunctionList.h"
#undef LX_GENTL_FUNCTION
        return loaded;
    }();
    return real;
}

// An error of the fault's own, which GCGetLastError gives instead of the real producer's (texts
// of the fault's, which outlive it).
thread_local const char* t_ownError = "";
thread_local GC_ERROR t_ownCode = GC_ERR_SUCCESS;

[[maybe_unused]] GC_ERROR Own(GC_ERROR code, const char* text) {
    t_ownCode = code;
    t_ownError = text;
    return code;
}

template <class Function, class... Arguments>
GC_ERROR Pass(Function function, Arguments... arguments) {
    t_ownCode = GC_ERR_SUCCESS;
    return function(arguments...);
}

std::mutex g_lock;
#ifdef LX_FAULT_EVENT_STUCK
// A wait stays on it to the end, which its destructor would wait for: never destroyed (and this
// producer is never unloaded either).
alignas(std::condition_variable) unsigned char g_killedPlace[sizeof(std::condition_variable)];
std::condition_variable& g_killed = *new (g_killedPlace) std::condition_variable;
#else
[[maybe_unused]] std::condition_variable g_killed;
#endif
[[maybe_unused]] std::set<void*> g_kills;
std::set<void*> g_remotePorts;

}  // namespace

#define FORWARD(name, parameters, arguments)              \
    LX_EXPORT GC_ERROR name parameters {                  \
        return Pass(Forward().name, LX_UNPACK arguments); \
    }
#define LX_UNPACK(...) __VA_ARGS__

LX_EXPORT GC_ERROR GCGetLastError(GC_ERROR* code, char* text, size_t* size) {
    if (t_ownCode == GC_ERR_SUCCESS)
        return Forward().GCGetLastError(code, text, size);
    *code = t_ownCode;
    const size_t needed = std::strlen(t_ownError) + 1;
    if (text && *size >= needed)
        std::memcpy(text, t_ownError, needed);
    *size = needed;
    return GC_ERR_SUCCESS;
}

LX_EXPORT GC_ERROR GCInitLib() {
#ifdef LX_FAULT_INIT_FAILS
    return Own(GC_ERR_ERROR, "no licence for this machine");
#else
    return Pass(Forward().GCInitLib);
#endif
}

LX_EXPORT GC_ERROR GCCloseLib() {
    return Pass(Forward().GCCloseLib);
}

#ifdef LX_FAULT_BAD_LENGTHS
// Texts without their end, and a size beyond the buffer.
static GC_ERROR Overlong(GC_ERROR result, void* buffer, size_t* size) {
    if (result == GC_ERR_SUCCESS && buffer && *size > 0) {
        static_cast<char*>(buffer)[*size - 1] = 'X';
        *size += 1000;
    }
    return result;
}
LX_EXPORT GC_ERROR GCGetInfo(TL_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Overlong(Pass(Forward().GCGetInfo, command, type, buffer, size), buffer, size);
}
LX_EXPORT GC_ERROR TLGetInfo(TL_HANDLE system, TL_INFO_CMD command, INFO_DATATYPE* type, void* buffer,
                             size_t* size) {
    return Overlong(Pass(Forward().TLGetInfo, system, command, type, buffer, size), buffer, size);
}
LX_EXPORT GC_ERROR DSGetBufferInfo(DS_HANDLE stream, BUFFER_HANDLE buffer, BUFFER_INFO_CMD command,
                                   INFO_DATATYPE* type, void* data, size_t* size) {
    const GC_ERROR result = Pass(Forward().DSGetBufferInfo, stream, buffer, command, type, data, size);
    if (result == GC_ERR_SUCCESS && command == BUFFER_INFO_SIZE_FILLED && data)
        *static_cast<size_t*>(data) *= 4;
    return result;
}
#else
FORWARD(GCGetInfo, (TL_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s), (c, t, b, s))
FORWARD(TLGetInfo, (TL_HANDLE h, TL_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s), (h, c, t, b, s))
FORWARD(DSGetBufferInfo,
        (DS_HANDLE d, BUFFER_HANDLE h, BUFFER_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (d, h, c, t, b, s))
#endif

LX_EXPORT GC_ERROR GCReadPort(PORT_HANDLE port, uint64_t address, void* buffer, size_t* size) {
#ifdef LX_FAULT_THROWS
    throw std::runtime_error("the producer's own bug");
#endif
    const GC_ERROR result = Pass(Forward().GCReadPort, port, address, buffer, size);
#ifdef LX_FAULT_SHORT_READ
    if (result == GC_ERR_SUCCESS && *size > 1)
        *size /= 2;
#endif
    return result;
}

FORWARD(GCWritePort, (PORT_HANDLE p, uint64_t a, const void* b, size_t* s), (p, a, b, s))
FORWARD(GCGetPortURL, (PORT_HANDLE p, char* u, size_t* s), (p, u, s))
FORWARD(GCGetPortInfo, (PORT_HANDLE p, PORT_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (p, c, t, b, s))

#ifndef LX_FAULT_LEGACY_URL
#ifdef LX_FAULT_URL_FROM_ENV
static bool IsRemotePort(PORT_HANDLE port) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_remotePorts.count(port) != 0;
}
LX_EXPORT GC_ERROR GCGetNumPortURLs(PORT_HANDLE port, uint32_t* count) {
    if (!IsRemotePort(port))
        return Pass(Forward().GCGetNumPortURLs, port, count);
    *count = 1;
    return GC_ERR_SUCCESS;
}
LX_EXPORT GC_ERROR GCGetPortURLInfo(PORT_HANDLE port, uint32_t index, URL_INFO_CMD command,
                                    INFO_DATATYPE* type, void* buffer, size_t* size) {
    if (!IsRemotePort(port) || command != URL_INFO_URL)
        return Pass(Forward().GCGetPortURLInfo, port, index, command, type, buffer, size);
    const char* url = std::getenv("LX_FAULT_URL");
    const size_t needed = std::strlen(url ? url : "") + 1;
    if (type)
        *type = INFO_DATATYPE_STRING;
    if (buffer && *size < needed)
        return Own(GC_ERR_BUFFER_TOO_SMALL, "buffer too small");
    if (buffer)
        std::memcpy(buffer, url ? url : "", needed);
    *size = needed;
    return GC_ERR_SUCCESS;
}
#else
FORWARD(GCGetNumPortURLs, (PORT_HANDLE p, uint32_t* n), (p, n))
FORWARD(GCGetPortURLInfo, (PORT_HANDLE p, uint32_t i, URL_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (p, i, c, t, b, s))
#endif
#endif

#ifndef LX_FAULT_NO_STACKED
FORWARD(GCReadPortStacked, (PORT_HANDLE p, PORT_REGISTER_STACK_ENTRY* e, size_t* n), (p, e, n))
FORWARD(GCWritePortStacked, (PORT_HANDLE p, PORT_REGISTER_STACK_ENTRY* e, size_t* n), (p, e, n))
#endif

#ifndef LX_FAULT_NO_EVENTS
FORWARD(GCRegisterEvent, (EVENTSRC_HANDLE s, EVENT_TYPE t, EVENT_HANDLE* e), (s, t, e))
FORWARD(GCUnregisterEvent, (EVENTSRC_HANDLE s, EVENT_TYPE t), (s, t))
FORWARD(EventGetDataInfo,
        (EVENT_HANDLE e, const void* i, size_t n, EVENT_DATA_INFO_CMD c, INFO_DATATYPE* t, void* o,
         size_t* s),
        (e, i, n, c, t, o, s))
FORWARD(EventGetInfo, (EVENT_HANDLE e, EVENT_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (e, c, t, b, s))
FORWARD(EventFlush, (EVENT_HANDLE e), (e))

LX_EXPORT GC_ERROR EventGetData(EVENT_HANDLE event, void* buffer, size_t* size, uint64_t timeoutMs) {
#if defined(LX_FAULT_NEVER_DELIVERS)
    (void)event;
    (void)buffer;
    (void)size;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 50 ? timeoutMs : 50));
    return Own(GC_ERR_TIMEOUT, "nothing came");
#elif defined(LX_FAULT_EVENT_IGNORES_TIMEOUT) || defined(LX_FAULT_EVENT_STUCK)
    (void)buffer;
    (void)size;
    (void)timeoutMs;
    std::unique_lock<std::mutex> lock(g_lock);
#if defined(LX_FAULT_EVENT_STUCK)
    (void)event;
    g_killed.wait(lock, [] { return false; });
#endif
    g_killed.wait(lock, [event] { return g_kills.count(event) != 0; });
    g_kills.erase(event);
    return Own(GC_ERR_ABORT, "killed");
#else
    return Pass(Forward().EventGetData, event, buffer, size, timeoutMs);
#endif
}

LX_EXPORT GC_ERROR EventKill(EVENT_HANDLE event) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_kills.insert(event);
    }
    g_killed.notify_all();
    return Pass(Forward().EventKill, event);
}
#endif

FORWARD(TLOpen, (TL_HANDLE * h), (h))
FORWARD(TLClose, (TL_HANDLE h), (h))
FORWARD(TLGetNumInterfaces, (TL_HANDLE h, uint32_t* n), (h, n))
FORWARD(TLGetInterfaceID, (TL_HANDLE h, uint32_t i, char* d, size_t* s), (h, i, d, s))
FORWARD(TLGetInterfaceInfo,
        (TL_HANDLE h, const char* i, INTERFACE_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (h, i, c, t, b, s))
FORWARD(TLOpenInterface, (TL_HANDLE h, const char* i, IF_HANDLE* f), (h, i, f))
FORWARD(TLUpdateInterfaceList, (TL_HANDLE h, bool8_t* c, uint64_t t), (h, c, t))
FORWARD(IFClose, (IF_HANDLE h), (h))
FORWARD(IFGetInfo, (IF_HANDLE h, INTERFACE_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s), (h, c, t, b, s))
FORWARD(IFGetNumDevices, (IF_HANDLE h, uint32_t* n), (h, n))
FORWARD(IFGetDeviceID, (IF_HANDLE h, uint32_t i, char* d, size_t* s), (h, i, d, s))
FORWARD(IFUpdateDeviceList, (IF_HANDLE h, bool8_t* c, uint64_t t), (h, c, t))
FORWARD(IFGetDeviceInfo,
        (IF_HANDLE h, const char* d, DEVICE_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s),
        (h, d, c, t, b, s))

#ifndef LX_FAULT_MISSING_FUNCTION
LX_EXPORT GC_ERROR IFOpenDevice(IF_HANDLE interface, const char* id, DEVICE_ACCESS_FLAGS access,
                                DEV_HANDLE* device) {
#ifdef LX_FAULT_OPEN_FAILS
    (void)interface;
    (void)id;
    (void)access;
    (void)device;
    return Own(GC_ERR_ACCESS_DENIED, "the camera is held by another process");
#else
    return Pass(Forward().IFOpenDevice, interface, id, access, device);
#endif
}
#endif

LX_EXPORT GC_ERROR DevGetPort(DEV_HANDLE device, PORT_HANDLE* port) {
    const GC_ERROR result = Pass(Forward().DevGetPort, device, port);
    if (result == GC_ERR_SUCCESS) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_remotePorts.insert(*port);
    }
    return result;
}

FORWARD(DevGetNumDataStreams, (DEV_HANDLE h, uint32_t* n), (h, n))
FORWARD(DevGetDataStreamID, (DEV_HANDLE h, uint32_t i, char* d, size_t* s), (h, i, d, s))
FORWARD(DevOpenDataStream, (DEV_HANDLE h, const char* i, DS_HANDLE* d), (h, i, d))
FORWARD(DevGetInfo, (DEV_HANDLE h, DEVICE_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s), (h, c, t, b, s))
FORWARD(DevClose, (DEV_HANDLE h), (h))
FORWARD(DSAnnounceBuffer, (DS_HANDLE h, void* b, size_t s, void* p, BUFFER_HANDLE* o), (h, b, s, p, o))
FORWARD(DSAllocAndAnnounceBuffer, (DS_HANDLE h, size_t s, void* p, BUFFER_HANDLE* o), (h, s, p, o))
FORWARD(DSFlushQueue, (DS_HANDLE h, ACQ_QUEUE_TYPE q), (h, q))
FORWARD(DSStartAcquisition, (DS_HANDLE h, ACQ_START_FLAGS f, uint64_t n), (h, f, n))
FORWARD(DSStopAcquisition, (DS_HANDLE h, ACQ_STOP_FLAGS f), (h, f))
FORWARD(DSGetInfo, (DS_HANDLE h, STREAM_INFO_CMD c, INFO_DATATYPE* t, void* b, size_t* s), (h, c, t, b, s))
FORWARD(DSGetBufferID, (DS_HANDLE h, uint32_t i, BUFFER_HANDLE* b), (h, i, b))
FORWARD(DSClose, (DS_HANDLE h), (h))
FORWARD(DSRevokeBuffer, (DS_HANDLE h, BUFFER_HANDLE b, void** m, void** p), (h, b, m, p))
FORWARD(DSQueueBuffer, (DS_HANDLE h, BUFFER_HANDLE b), (h, b))
