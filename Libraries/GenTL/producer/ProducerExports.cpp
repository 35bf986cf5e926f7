// The functions lxgenicam-soft.cti exports: each checks its handles, runs under the producer's
// lock and turns every failure, an exception included, into its GC_ERROR and the text
// GCGetLastError gives; nothing is thrown across the C boundary.
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "GenApi/GenApi.h"
#include "GenTLAbi.h"
#include "InfoAnswer.h"
#include "LastError.h"
#include "SoftCamera.h"
#include "SoftDevice.h"
#include "SoftEvent.h"
#include "SoftInterface.h"
#include "SoftProducer.h"
#include "SoftStream.h"
#include "SoftSystem.h"

using namespace GenTLAbi;
using namespace LxSoftProducer;

#define LX_GENTL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <class Body>
GC_ERROR Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const GenICam::GenericException& error) {
        return Fail(GC_ERR_ERROR, error.GetDescription());
    } catch (const std::bad_alloc&) {
        return Fail(GC_ERR_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        return Fail(GC_ERR_ERROR, error.what());
    } catch (...) {
        return Fail(GC_ERR_ERROR, "unexpected failure");
    }
}

// Under the producer's lock, once the library is initialised.
template <class Body>
GC_ERROR Locked(Body&& body) noexcept {
    return Guarded([&]() -> GC_ERROR {
        std::lock_guard<std::recursive_mutex> lock(SoftProducer::Get().Lock());
        if (!SoftProducer::Get().IsInitialized())
            return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
        return body();
    });
}

template <class Module>
Module* Find(void* handle) {
    return SoftProducer::Get().Find<Module>(handle);
}

GC_ERROR BadHandle(const char* what) {
    return Fail(GC_ERR_INVALID_HANDLE, std::string("not a handle of an open ") + what);
}

SoftPort* FindPort(PORT_HANDLE handle) {
    SoftModule* module = Find<SoftModule>(handle);
    return module ? module->Port() : nullptr;
}

// An identifier from a list, as the ...GetID functions give it.
GC_ERROR AnswerId(GC_ERROR found, const std::string& id, char* text, size_t* size) {
    return found != GC_ERR_SUCCESS ? found : AnswerText(id, nullptr, text, size);
}

GC_ERROR AnswerCount(uint32_t count, uint32_t* out) {
    if (!out)
        return Fail(GC_ERR_INVALID_PARAMETER, "no count given");
    *out = count;
    return GC_ERR_SUCCESS;
}

// The stream and one of its buffers.
template <class Body>
GC_ERROR WithBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer, Body&& body) {
    SoftStream* s = Find<SoftStream>(stream);
    if (!s)
        return BadHandle("data stream");
    SoftBuffer* b = s->FindBuffer(buffer);
    if (!b)
        return Fail(GC_ERR_INVALID_HANDLE, "not a buffer announced to this data stream");
    return body(*s, b);
}

}  // namespace

// Library

LX_GENTL_EXPORT GC_ERROR GCGetInfo(TL_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Guarded([&] { return SoftProducer::Get().GetInfo(command, type, buffer, size); });
}

LX_GENTL_EXPORT GC_ERROR GCGetLastError(GC_ERROR* code, char* text, size_t* size) {
    return Guarded([&]() -> GC_ERROR {
        if (!code)
            return GC_ERR_INVALID_PARAMETER;
        *code = LastErrorCode();
        const std::string copy = LastErrorText();
        return AnswerText(copy, nullptr, text, size);
    });
}

LX_GENTL_EXPORT GC_ERROR GCInitLib() {
    return Guarded([] {
        std::lock_guard<std::recursive_mutex> lock(SoftProducer::Get().Lock());
        return SoftProducer::Get().Init();
    });
}

LX_GENTL_EXPORT GC_ERROR GCCloseLib() {
    return Guarded([] {
        std::lock_guard<std::recursive_mutex> lock(SoftProducer::Get().Lock());
        return SoftProducer::Get().Close();
    });
}

// Ports

LX_GENTL_EXPORT GC_ERROR GCReadPort(PORT_HANDLE port, uint64_t address, void* buffer, size_t* size) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->Read(address, buffer, size) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCWritePort(PORT_HANDLE port, uint64_t address, const void* buffer, size_t* size) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->Write(address, buffer, size) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCReadPortStacked(PORT_HANDLE port, PORT_REGISTER_STACK_ENTRY* entries,
                                           size_t* count) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->ReadStacked(entries, count) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCWritePortStacked(PORT_HANDLE port, PORT_REGISTER_STACK_ENTRY* entries,
                                            size_t* count) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->WriteStacked(entries, count) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCGetPortURL(PORT_HANDLE port, char* url, size_t* size) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? AnswerText(p->URL(), nullptr, url, size) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCGetPortInfo(PORT_HANDLE port, PORT_INFO_CMD command, INFO_DATATYPE* type,
                                       void* buffer, size_t* size) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->GetInfo(command, type, buffer, size) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCGetNumPortURLs(PORT_HANDLE port, uint32_t* count) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? AnswerCount(p->URLCount(), count) : BadHandle("module");
    });
}

LX_GENTL_EXPORT GC_ERROR GCGetPortURLInfo(PORT_HANDLE port, uint32_t index, URL_INFO_CMD command,
                                          INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&] {
        SoftPort* p = FindPort(port);
        return p ? p->GetURLInfo(index, command, type, buffer, size) : BadHandle("module");
    });
}

// Events: a data stream's new-buffer event.

LX_GENTL_EXPORT GC_ERROR GCRegisterEvent(EVENTSRC_HANDLE source, EVENT_TYPE type, EVENT_HANDLE* event) {
    return Locked([&] {
        SoftStream* stream = Find<SoftStream>(source);
        if (!stream)
            return Find<SoftModule>(source) ? Fail(GC_ERR_NOT_IMPLEMENTED, "only data streams have events")
                                            : BadHandle("module");
        if (type != EVENT_NEW_BUFFER)
            return Fail(GC_ERR_NOT_IMPLEMENTED, "only the new-buffer event is offered");
        return stream->RegisterEvent(event);
    });
}

LX_GENTL_EXPORT GC_ERROR GCUnregisterEvent(EVENTSRC_HANDLE source, EVENT_TYPE type) {
    return Locked([&] {
        SoftStream* stream = Find<SoftStream>(source);
        if (!stream)
            return BadHandle("data stream");
        if (type != EVENT_NEW_BUFFER)
            return Fail(GC_ERR_NOT_IMPLEMENTED, "only the new-buffer event is offered");
        return stream->UnregisterEvent();
    });
}

// Waits outside the producer's lock, so that other calls go on meanwhile.
LX_GENTL_EXPORT GC_ERROR EventGetData(EVENT_HANDLE event, void* buffer, size_t* size, uint64_t timeoutMs) {
    return Guarded([&]() -> GC_ERROR {
        std::shared_ptr<DeliveryQueue> queue;
        {
            std::lock_guard<std::recursive_mutex> lock(SoftProducer::Get().Lock());
            if (!SoftProducer::Get().IsInitialized())
                return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
            SoftEvent* e = Find<SoftEvent>(event);
            if (!e)
                return BadHandle("event");
            if (!buffer || !size)
                return Fail(GC_ERR_INVALID_PARAMETER, "no buffer or no size given");
            if (*size < sizeof(EVENT_NEW_BUFFER_DATA)) {
                *size = sizeof(EVENT_NEW_BUFFER_DATA);
                return Fail(GC_ERR_BUFFER_TOO_SMALL, "the new-buffer event's data needs a larger buffer");
            }
            queue = e->Queue();
        }
        EVENT_NEW_BUFFER_DATA data{};
        const GC_ERROR result = queue->Wait(timeoutMs, data);
        if (result != GC_ERR_SUCCESS)
            return result;
        std::memcpy(buffer, &data, sizeof data);
        *size = sizeof data;
        return GC_ERR_SUCCESS;
    });
}

LX_GENTL_EXPORT GC_ERROR EventGetDataInfo(EVENT_HANDLE event, const void* in, size_t inSize,
                                          EVENT_DATA_INFO_CMD command, INFO_DATATYPE* type, void* out,
                                          size_t* outSize) {
    return Locked([&] {
        if (!Find<SoftEvent>(event))
            return BadHandle("event");
        if (!in || inSize < sizeof(EVENT_NEW_BUFFER_DATA))
            return Fail(GC_ERR_INVALID_PARAMETER, "not the data of a new-buffer event");
        EVENT_NEW_BUFFER_DATA data;
        std::memcpy(&data, in, sizeof data);
        switch (command) {
            case EVENT_DATA_ID:
                return AnswerValue<void*>(data.BufferHandle, INFO_DATATYPE_PTR, type, out, outSize);
            case EVENT_DATA_VALUE:
                return AnswerValue<void*>(data.pUserPointer, INFO_DATATYPE_PTR, type, out, outSize);
            default:
                return Fail(GC_ERR_NOT_IMPLEMENTED,
                            "event data info " + std::to_string(command) + " is not known");
        }
    });
}

LX_GENTL_EXPORT GC_ERROR EventGetInfo(EVENT_HANDLE event, EVENT_INFO_CMD command, INFO_DATATYPE* type,
                                      void* buffer, size_t* size) {
    return Locked([&] {
        SoftEvent* e = Find<SoftEvent>(event);
        if (!e)
            return BadHandle("event");
        switch (command) {
            case EVENT_EVENT_TYPE:
                return AnswerValue<int32_t>(EVENT_NEW_BUFFER, INFO_DATATYPE_INT32, type, buffer, size);
            case EVENT_NUM_IN_QUEUE:
                return AnswerValue<size_t>(e->Queue()->Size(), INFO_DATATYPE_SIZET, type, buffer, size);
            case EVENT_NUM_FIRED:
                return AnswerValue<uint64_t>(e->Queue()->Fired(), INFO_DATATYPE_UINT64, type, buffer, size);
            case EVENT_SIZE_MAX:
                return AnswerValue<size_t>(0, INFO_DATATYPE_SIZET, type, buffer, size);
            case EVENT_INFO_DATA_SIZE_MAX:
                return AnswerValue<size_t>(sizeof(EVENT_NEW_BUFFER_DATA), INFO_DATATYPE_SIZET, type, buffer,
                                           size);
            default:
                return Fail(GC_ERR_NOT_IMPLEMENTED,
                            "event info " + std::to_string(command) + " is not known");
        }
    });
}

LX_GENTL_EXPORT GC_ERROR EventFlush(EVENT_HANDLE event) {
    return Locked([&] {
        SoftEvent* e = Find<SoftEvent>(event);
        if (!e)
            return BadHandle("event");
        e->Queue()->TakeAll();
        return GC_ERR_SUCCESS;
    });
}

LX_GENTL_EXPORT GC_ERROR EventKill(EVENT_HANDLE event) {
    return Locked([&] {
        SoftEvent* e = Find<SoftEvent>(event);
        if (!e)
            return BadHandle("event");
        e->Queue()->Kill();
        return GC_ERR_SUCCESS;
    });
}

// System

LX_GENTL_EXPORT GC_ERROR TLOpen(TL_HANDLE* system) {
    return Locked([&] { return SoftProducer::Get().OpenSystem(system); });
}

LX_GENTL_EXPORT GC_ERROR TLClose(TL_HANDLE system) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        return s ? SoftProducer::Get().CloseSystem(s) : BadHandle("system");
    });
}

LX_GENTL_EXPORT GC_ERROR TLGetInfo(TL_HANDLE system, TL_INFO_CMD command, INFO_DATATYPE* type, void* buffer,
                                   size_t* size) {
    return Locked([&] {
        return Find<SoftSystem>(system) ? SoftProducer::Get().GetInfo(command, type, buffer, size)
                                        : BadHandle("system");
    });
}

LX_GENTL_EXPORT GC_ERROR TLGetNumInterfaces(TL_HANDLE system, uint32_t* count) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        return s ? AnswerCount(s->InterfaceCount(), count) : BadHandle("system");
    });
}

LX_GENTL_EXPORT GC_ERROR TLGetInterfaceID(TL_HANDLE system, uint32_t index, char* id, size_t* size) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        if (!s)
            return BadHandle("system");
        std::string found;
        return AnswerId(s->InterfaceId(index, found), found, id, size);
    });
}

LX_GENTL_EXPORT GC_ERROR TLGetInterfaceInfo(TL_HANDLE system, const char* id, INTERFACE_INFO_CMD command,
                                            INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        return s ? s->InterfaceInfo(id, command, type, buffer, size) : BadHandle("system");
    });
}

LX_GENTL_EXPORT GC_ERROR TLOpenInterface(TL_HANDLE system, const char* id, IF_HANDLE* interface) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        return s ? s->OpenInterface(id, interface) : BadHandle("system");
    });
}

LX_GENTL_EXPORT GC_ERROR TLUpdateInterfaceList(TL_HANDLE system, bool8_t* changed, uint64_t) {
    return Locked([&] {
        SoftSystem* s = Find<SoftSystem>(system);
        return s ? s->UpdateInterfaceList(changed) : BadHandle("system");
    });
}

// Interface

LX_GENTL_EXPORT GC_ERROR IFClose(IF_HANDLE interface) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        return i ? i->System().CloseInterface(i) : BadHandle("interface");
    });
}

LX_GENTL_EXPORT GC_ERROR IFGetInfo(IF_HANDLE interface, INTERFACE_INFO_CMD command, INFO_DATATYPE* type,
                                   void* buffer, size_t* size) {
    return Locked([&] {
        return Find<SoftInterface>(interface) ? SoftInterface::StaticInfo(command, type, buffer, size)
                                              : BadHandle("interface");
    });
}

LX_GENTL_EXPORT GC_ERROR IFGetNumDevices(IF_HANDLE interface, uint32_t* count) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        return i ? AnswerCount(i->DeviceCount(), count) : BadHandle("interface");
    });
}

LX_GENTL_EXPORT GC_ERROR IFGetDeviceID(IF_HANDLE interface, uint32_t index, char* id, size_t* size) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        if (!i)
            return BadHandle("interface");
        std::string found;
        return AnswerId(i->DeviceId(index, found), found, id, size);
    });
}

LX_GENTL_EXPORT GC_ERROR IFUpdateDeviceList(IF_HANDLE interface, bool8_t* changed, uint64_t) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        return i ? i->UpdateDeviceList(changed) : BadHandle("interface");
    });
}

LX_GENTL_EXPORT GC_ERROR IFGetDeviceInfo(IF_HANDLE interface, const char* id, DEVICE_INFO_CMD command,
                                         INFO_DATATYPE* type, void* buffer, size_t* size) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        return i ? i->DeviceInfo(id, command, type, buffer, size) : BadHandle("interface");
    });
}

LX_GENTL_EXPORT GC_ERROR IFOpenDevice(IF_HANDLE interface, const char* id, DEVICE_ACCESS_FLAGS access,
                                      DEV_HANDLE* device) {
    return Locked([&] {
        SoftInterface* i = Find<SoftInterface>(interface);
        return i ? i->OpenDevice(id, access, device) : BadHandle("interface");
    });
}

// Device

LX_GENTL_EXPORT GC_ERROR DevGetPort(DEV_HANDLE device, PORT_HANDLE* remote) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        if (!d)
            return BadHandle("device");
        if (!remote)
            return Fail(GC_ERR_INVALID_PARAMETER, "no handle given");
        *remote = d->Remote().Handle();
        return GC_ERR_SUCCESS;
    });
}

LX_GENTL_EXPORT GC_ERROR DevGetNumDataStreams(DEV_HANDLE device, uint32_t* count) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        return d ? AnswerCount(d->StreamCount(), count) : BadHandle("device");
    });
}

LX_GENTL_EXPORT GC_ERROR DevGetDataStreamID(DEV_HANDLE device, uint32_t index, char* id, size_t* size) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        if (!d)
            return BadHandle("device");
        std::string found;
        return AnswerId(d->StreamId(index, found), found, id, size);
    });
}

LX_GENTL_EXPORT GC_ERROR DevOpenDataStream(DEV_HANDLE device, const char* id, DS_HANDLE* stream) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        return d ? d->OpenStream(id, stream) : BadHandle("device");
    });
}

LX_GENTL_EXPORT GC_ERROR DevGetInfo(DEV_HANDLE device, DEVICE_INFO_CMD command, INFO_DATATYPE* type,
                                    void* buffer, size_t* size) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        return d ? d->Camera().GetInfo(command, type, buffer, size) : BadHandle("device");
    });
}

LX_GENTL_EXPORT GC_ERROR DevClose(DEV_HANDLE device) {
    return Locked([&] {
        SoftDevice* d = Find<SoftDevice>(device);
        if (!d)
            return BadHandle("device");
        d->Camera().CloseDevice();
        return GC_ERR_SUCCESS;
    });
}

// Data stream

LX_GENTL_EXPORT GC_ERROR DSAnnounceBuffer(DS_HANDLE stream, void* memory, size_t size, void* user,
                                          BUFFER_HANDLE* buffer) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Announce(memory, size, user, buffer) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSAllocAndAnnounceBuffer(DS_HANDLE stream, size_t size, void* user,
                                                  BUFFER_HANDLE* buffer) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Allocate(size, user, buffer) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSFlushQueue(DS_HANDLE stream, ACQ_QUEUE_TYPE operation) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Flush(operation) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSStartAcquisition(DS_HANDLE stream, ACQ_START_FLAGS flags, uint64_t count) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Start(flags, count) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSStopAcquisition(DS_HANDLE stream, ACQ_STOP_FLAGS) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Stop() : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSGetInfo(DS_HANDLE stream, STREAM_INFO_CMD command, INFO_DATATYPE* type,
                                   void* buffer, size_t* size) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->GetInfo(command, type, buffer, size) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSGetBufferID(DS_HANDLE stream, uint32_t index, BUFFER_HANDLE* buffer) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->BufferId(index, buffer) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSClose(DS_HANDLE stream) {
    return Locked([&] {
        SoftStream* s = Find<SoftStream>(stream);
        return s ? s->Device().CloseStream(s) : BadHandle("data stream");
    });
}

LX_GENTL_EXPORT GC_ERROR DSRevokeBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer, void** memory, void** user) {
    return Locked([&] {
        return WithBuffer(stream, buffer,
                          [&](SoftStream& s, SoftBuffer* b) { return s.Revoke(b, memory, user); });
    });
}

LX_GENTL_EXPORT GC_ERROR DSQueueBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer) {
    return Locked(
        [&] { return WithBuffer(stream, buffer, [&](SoftStream& s, SoftBuffer* b) { return s.Queue(b); }); });
}

LX_GENTL_EXPORT GC_ERROR DSGetBufferInfo(DS_HANDLE stream, BUFFER_HANDLE buffer, BUFFER_INFO_CMD command,
                                         INFO_DATATYPE* type, void* data, size_t* size) {
    return Locked([&] {
        return WithBuffer(stream, buffer, [&](SoftStream& s, SoftBuffer* b) {
            return s.GetBufferInfo(b, command, type, data, size);
        });
    });
}
