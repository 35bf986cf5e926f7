/* A second GenTL consumer, in C, that knows only dlopen, dlsym and the functions of the GenTL
 * standard, with declarations of its own (not the library's), so that a departure from the
 * standard shared by our consumer and our producer shows here. It opens the producer given as
 * its argument, its first device, reads the description from the remote port's local URL, sets
 * the image through registers found in that description, grabs frames through the data stream
 * and checks the test pattern, then closes everything in order. Exit 0 when every check passed. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t GC_ERROR;
typedef void* HANDLE;
typedef struct {
    HANDLE buffer;
    void* user;
} NEW_BUFFER_DATA;

enum { SUCCESS = 0, ERR_INVALID_ID = -1007, ERR_TIMEOUT = -1011 };
enum { TL_VENDOR = 1, TL_GENTL_MAJOR = 9 };
enum { DEV_SERIAL_NUMBER = 7 };
enum { ACCESS_CONTROL = 3 };
enum { URL_INFO_URL = 0 };
enum { STREAM_PAYLOAD_SIZE = 7 };
enum {
    BUF_TIMESTAMP = 3,
    BUF_SIZE_FILLED = 9,
    BUF_WIDTH = 10,
    BUF_HEIGHT = 11,
    BUF_FRAMEID = 16,
    BUF_PIXELFORMAT = 20
};
enum { EVENT_NEW_BUFFER = 1 };
enum { QUEUE_ALL_DISCARD = 4 };
#define INFINITE_WAIT 0xFFFFFFFFFFFFFFFFULL
#define BUFFERS 4

static GC_ERROR (*pGCInitLib)(void);
static GC_ERROR (*pGCCloseLib)(void);
static GC_ERROR (*pGCGetInfo)(int32_t, int32_t*, void*, size_t*);
static GC_ERROR (*pGCGetLastError)(GC_ERROR*, char*, size_t*);
static GC_ERROR (*pTLOpen)(HANDLE*);
static GC_ERROR (*pTLClose)(HANDLE);
static GC_ERROR (*pTLUpdateInterfaceList)(HANDLE, uint8_t*, uint64_t);
static GC_ERROR (*pTLGetNumInterfaces)(HANDLE, uint32_t*);
static GC_ERROR (*pTLGetInterfaceID)(HANDLE, uint32_t, char*, size_t*);
static GC_ERROR (*pTLOpenInterface)(HANDLE, const char*, HANDLE*);
static GC_ERROR (*pIFClose)(HANDLE);
static GC_ERROR (*pIFUpdateDeviceList)(HANDLE, uint8_t*, uint64_t);
static GC_ERROR (*pIFGetNumDevices)(HANDLE, uint32_t*);
static GC_ERROR (*pIFGetDeviceID)(HANDLE, uint32_t, char*, size_t*);
static GC_ERROR (*pIFGetDeviceInfo)(HANDLE, const char*, int32_t, int32_t*, void*, size_t*);
static GC_ERROR (*pIFOpenDevice)(HANDLE, const char*, int32_t, HANDLE*);
static GC_ERROR (*pDevGetPort)(HANDLE, HANDLE*);
static GC_ERROR (*pDevGetNumDataStreams)(HANDLE, uint32_t*);
static GC_ERROR (*pDevGetDataStreamID)(HANDLE, uint32_t, char*, size_t*);
static GC_ERROR (*pDevOpenDataStream)(HANDLE, const char*, HANDLE*);
static GC_ERROR (*pDevClose)(HANDLE);
static GC_ERROR (*pGCGetNumPortURLs)(HANDLE, uint32_t*);
static GC_ERROR (*pGCGetPortURLInfo)(HANDLE, uint32_t, int32_t, int32_t*, void*, size_t*);
static GC_ERROR (*pGCReadPort)(HANDLE, uint64_t, void*, size_t*);
static GC_ERROR (*pGCWritePort)(HANDLE, uint64_t, const void*, size_t*);
static GC_ERROR (*pDSGetInfo)(HANDLE, int32_t, int32_t*, void*, size_t*);
static GC_ERROR (*pDSAnnounceBuffer)(HANDLE, void*, size_t, void*, HANDLE*);
static GC_ERROR (*pDSQueueBuffer)(HANDLE, HANDLE);
static GC_ERROR (*pDSGetBufferInfo)(HANDLE, HANDLE, int32_t, int32_t*, void*, size_t*);
static GC_ERROR (*pDSStartAcquisition)(HANDLE, int32_t, uint64_t);
static GC_ERROR (*pDSStopAcquisition)(HANDLE, int32_t);
static GC_ERROR (*pDSFlushQueue)(HANDLE, int32_t);
static GC_ERROR (*pDSRevokeBuffer)(HANDLE, HANDLE, void**, void**);
static GC_ERROR (*pDSClose)(HANDLE);
static GC_ERROR (*pGCRegisterEvent)(HANDLE, int32_t, HANDLE*);
static GC_ERROR (*pGCUnregisterEvent)(HANDLE, int32_t);
static GC_ERROR (*pEventGetData)(HANDLE, void*, size_t*, uint64_t);

static int g_checks = 0;
static int g_failures = 0;

static void Check(int ok, const char* what) {
    ++g_checks;
    if (!ok) {
        ++g_failures;
        fprintf(stderr, "c consumer: FAILED: %s\n", what);
    }
}

/* A call that must succeed; on failure the producer's last error is printed. */
static int Ok(GC_ERROR result, const char* what) {
    ++g_checks;
    if (result == SUCCESS)
        return 1;
    char text[512] = "";
    size_t size = sizeof text;
    GC_ERROR code = 0;
    pGCGetLastError(&code, text, &size);
    ++g_failures;
    fprintf(stderr, "c consumer: FAILED: %s returned %d: %s\n", what, (int)result, text);
    return 0;
}

#define RESOLVE(library, name)                                             \
    do {                                                                   \
        *(void**)(&p##name) = dlsym(library, #name);                       \
        if (!p##name) {                                                    \
            fprintf(stderr, "c consumer: the producer lacks %s\n", #name); \
            return 0;                                                      \
        }                                                                  \
    } while (0)

static int Resolve(void* library) {
    RESOLVE(library, GCInitLib);
    RESOLVE(library, GCCloseLib);
    RESOLVE(library, GCGetInfo);
    RESOLVE(library, GCGetLastError);
    RESOLVE(library, TLOpen);
    RESOLVE(library, TLClose);
    RESOLVE(library, TLUpdateInterfaceList);
    RESOLVE(library, TLGetNumInterfaces);
    RESOLVE(library, TLGetInterfaceID);
    RESOLVE(library, TLOpenInterface);
    RESOLVE(library, IFClose);
    RESOLVE(library, IFUpdateDeviceList);
    RESOLVE(library, IFGetNumDevices);
    RESOLVE(library, IFGetDeviceID);
    RESOLVE(library, IFGetDeviceInfo);
    RESOLVE(library, IFOpenDevice);
    RESOLVE(library, DevGetPort);
    RESOLVE(library, DevGetNumDataStreams);
    RESOLVE(library, DevGetDataStreamID);
    RESOLVE(library, DevOpenDataStream);
    RESOLVE(library, DevClose);
    RESOLVE(library, GCGetNumPortURLs);
    RESOLVE(library, GCGetPortURLInfo);
    RESOLVE(library, GCReadPort);
    RESOLVE(library, GCWritePort);
    RESOLVE(library, DSGetInfo);
    RESOLVE(library, DSAnnounceBuffer);
    RESOLVE(library, DSQueueBuffer);
    RESOLVE(library, DSGetBufferInfo);
    RESOLVE(library, DSStartAcquisition);
    RESOLVE(library, DSStopAcquisition);
    RESOLVE(library, DSFlushQueue);
    RESOLVE(library, DSRevokeBuffer);
    RESOLVE(library, DSClose);
    RESOLVE(library, GCRegisterEvent);
    RESOLVE(library, GCUnregisterEvent);
    RESOLVE(library, EventGetData);
    return 1;
}

/* Where a feature's value lives: its pValue followed to the register node, whose Address and
 * Length are read. Knows just enough of the description's XML for the features used here. */
static int Register(const char* xml, const char* feature, uint64_t* address, size_t* length) {
    char pattern[160];
    snprintf(pattern, sizeof pattern, "Name=\"%s\"", feature);
    const char* node = strstr(xml, pattern);
    if (!node)
        return 0;
    const char* end = strstr(node, "</");
    const char* value = strstr(node, "<pValue>");
    const char* direct = strstr(node, "<Address>");
    if (value && (!direct || value < direct)) {
        char name[128] = "";
        if (sscanf(value, "<pValue>%127[^<]", name) != 1)
            return 0;
        return Register(xml, name, address, length);
    }
    (void)end;
    unsigned long long at = 0, bytes = 0;
    const char* lengthTag = strstr(node, "<Length>");
    if (!direct || !lengthTag || sscanf(direct, "<Address>%llx", &at) != 1 ||
        sscanf(lengthTag, "<Length>%llu", &bytes) != 1)
        return 0;
    *address = at;
    *length = (size_t)bytes;
    return 1;
}

static uint64_t ReadNumber(HANDLE port, const char* xml, const char* feature) {
    uint64_t address = 0, value = 0;
    size_t length = 0;
    if (!Register(xml, feature, &address, &length) || length > 8) {
        Check(0, feature);
        return 0;
    }
    Ok(pGCReadPort(port, address, &value, &length), feature);
    return value;
}

static void WriteNumber(HANDLE port, const char* xml, const char* feature, uint64_t value) {
    uint64_t address = 0;
    size_t length = 0;
    if (!Register(xml, feature, &address, &length) || length > 8) {
        Check(0, feature);
        return;
    }
    Ok(pGCWritePort(port, address, &value, &length), feature);
}

static uint64_t BufferNumber(HANDLE stream, HANDLE buffer, int32_t command) {
    uint64_t value = 0;
    int32_t type = 0;
    size_t size = sizeof value;
    Ok(pDSGetBufferInfo(stream, buffer, command, &type, &value, &size), "DSGetBufferInfo");
    return value;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c_consumer PRODUCER.cti\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library || !Resolve(library)) {
        fprintf(stderr, "c consumer: cannot use %s: %s\n", argv[1], library ? "" : dlerror());
        return 1;
    }
    if (!Ok(pGCInitLib(), "GCInitLib"))
        return 1;
    char text[1024];
    size_t size = sizeof text;
    int32_t type = 0;
    Ok(pGCGetInfo(TL_VENDOR, &type, text, &size), "GCGetInfo vendor");
    Check(strcmp(text, "LxGenICam") == 0, "the producer's vendor");
    uint32_t major = 0;
    size = sizeof major;
    Ok(pGCGetInfo(TL_GENTL_MAJOR, &type, &major, &size), "GCGetInfo GenTL version");
    Check(major == 1, "GenTL major version 1");

    HANDLE system = NULL, interface = NULL, device = NULL, port = NULL, stream = NULL, event = NULL;
    uint8_t changed = 0;
    uint32_t count = 0;
    Ok(pTLOpen(&system), "TLOpen");
    Ok(pTLUpdateInterfaceList(system, &changed, 1000), "TLUpdateInterfaceList");
    Ok(pTLGetNumInterfaces(system, &count), "TLGetNumInterfaces");
    Check(count >= 1, "an interface listed");
    size = sizeof text;
    Ok(pTLGetInterfaceID(system, 0, text, &size), "TLGetInterfaceID");
    Ok(pTLOpenInterface(system, text, &interface), "TLOpenInterface");
    Ok(pIFUpdateDeviceList(interface, &changed, 1000), "IFUpdateDeviceList");
    Ok(pIFGetNumDevices(interface, &count), "IFGetNumDevices");
    Check(count >= 1, "a device listed");
    char id[256];
    size = sizeof id;
    Ok(pIFGetDeviceID(interface, 0, id, &size), "IFGetDeviceID");
    size = sizeof text;
    Ok(pIFGetDeviceInfo(interface, id, DEV_SERIAL_NUMBER, &type, text, &size), "IFGetDeviceInfo serial");
    Check(strcmp(text, "SW-0001") == 0, "the device's serial number");
    /* An unknown device is refused with its reason. */
    Check(pIFOpenDevice(interface, "no-such-device", ACCESS_CONTROL, &device) == ERR_INVALID_ID,
          "unknown device refused");
    size = sizeof text;
    GC_ERROR code = 0;
    Check(pGCGetLastError(&code, text, &size) == SUCCESS && code == ERR_INVALID_ID && strlen(text) > 0,
          "GCGetLastError names the failure");
    device = NULL;
    if (!Ok(pIFOpenDevice(interface, id, ACCESS_CONTROL, &device), "IFOpenDevice") ||
        !Ok(pDevGetPort(device, &port), "DevGetPort"))
        return 1;

    /* The description, from the remote port's local URL: local:NAME;ADDRESS;LENGTH in hexadecimal. */
    Ok(pGCGetNumPortURLs(port, &count), "GCGetNumPortURLs");
    Check(count >= 1, "a description URL");
    size = sizeof text;
    Ok(pGCGetPortURLInfo(port, 0, URL_INFO_URL, &type, text, &size), "GCGetPortURLInfo");
    char name[256] = "";
    unsigned long long address = 0, length = 0;
    Check(sscanf(text, "local:%255[^;];%llx;%llx", name, &address, &length) == 3, "a local URL");
    char* xml = calloc(length + 1, 1);
    size = length;
    Ok(pGCReadPort(port, address, xml, &size), "GCReadPort of the description");
    Check(size == length && strncmp(xml, "<?xml", 5) == 0, "the description read whole");

    /* The image through registers: 64 x 32 Mono8, then the acquisition. */
    Check(ReadNumber(port, xml, "Width") == 640, "Width starts at 640");
    WriteNumber(port, xml, "Width", 64);
    WriteNumber(port, xml, "Height", 32);
    Check(ReadNumber(port, xml, "Width") == 64, "Width reads back");
    const uint64_t payload = ReadNumber(port, xml, "PayloadSize");
    Check(payload == 64 * 32, "PayloadSize follows");

    Ok(pDevGetNumDataStreams(device, &count), "DevGetNumDataStreams");
    size = sizeof text;
    Ok(pDevGetDataStreamID(device, 0, text, &size), "DevGetDataStreamID");
    if (!Ok(pDevOpenDataStream(device, text, &stream), "DevOpenDataStream"))
        return 1;
    size_t streamPayload = 0;
    size = sizeof streamPayload;
    Ok(pDSGetInfo(stream, STREAM_PAYLOAD_SIZE, &type, &streamPayload, &size), "DSGetInfo payload");
    Check(streamPayload == payload, "the stream's payload size");
    void* memory[BUFFERS];
    HANDLE buffers[BUFFERS];
    for (int i = 0; i < BUFFERS; ++i) {
        memory[i] = malloc(payload);
        Ok(pDSAnnounceBuffer(stream, memory[i], payload, memory[i], &buffers[i]), "DSAnnounceBuffer");
        Ok(pDSQueueBuffer(stream, buffers[i]), "DSQueueBuffer");
    }
    Ok(pGCRegisterEvent(stream, EVENT_NEW_BUFFER, &event), "GCRegisterEvent");
    Ok(pDSStartAcquisition(stream, 0, INFINITE_WAIT), "DSStartAcquisition");
    WriteNumber(port, xml, "AcquisitionStart", 1);
    uint64_t lastFrame = 0, lastTime = 0;
    for (int frame = 0; frame < 5; ++frame) {
        NEW_BUFFER_DATA data;
        size = sizeof data;
        if (!Ok(pEventGetData(event, &data, &size, 2000), "EventGetData"))
            break;
        Check(data.user != NULL, "the buffer's user pointer");
        const uint8_t* pixels = data.user;
        const uint64_t frameId = BufferNumber(stream, data.buffer, BUF_FRAMEID);
        Check(frameId > lastFrame, "frame ids increase");
        Check(BufferNumber(stream, data.buffer, BUF_TIMESTAMP) >= lastTime, "timestamps increase");
        Check(BufferNumber(stream, data.buffer, BUF_WIDTH) == 64 &&
                  BufferNumber(stream, data.buffer, BUF_HEIGHT) == 32,
              "the frame's size");
        Check(BufferNumber(stream, data.buffer, BUF_PIXELFORMAT) == 0x01080001, "Mono8");
        Check(BufferNumber(stream, data.buffer, BUF_SIZE_FILLED) == payload, "the buffer filled");
        /* The pattern: x + 3 y + frame id, of the sensor's pixel. */
        Check(pixels[0] == (uint8_t)frameId && pixels[5 + 2 * 64] == (uint8_t)(5 + 6 + frameId),
              "the test pattern");
        lastFrame = frameId;
        lastTime = BufferNumber(stream, data.buffer, BUF_TIMESTAMP);
        Ok(pDSQueueBuffer(stream, data.buffer), "DSQueueBuffer again");
    }
    WriteNumber(port, xml, "AcquisitionStop", 1);
    Ok(pDSStopAcquisition(stream, 0), "DSStopAcquisition");
    Ok(pDSFlushQueue(stream, QUEUE_ALL_DISCARD), "DSFlushQueue");
    for (int i = 0; i < BUFFERS; ++i) {
        void* given = NULL;
        void* user = NULL;
        Ok(pDSRevokeBuffer(stream, buffers[i], &given, &user), "DSRevokeBuffer");
        Check(given == memory[i] && user == memory[i], "the buffer's memory and user pointer given back");
        free(memory[i]);
    }
    Ok(pGCUnregisterEvent(stream, EVENT_NEW_BUFFER), "GCUnregisterEvent");
    Ok(pDSClose(stream), "DSClose");
    Ok(pDevClose(device), "DevClose");
    Ok(pIFClose(interface), "IFClose");
    Ok(pTLClose(system), "TLClose");
    Ok(pGCCloseLib(), "GCCloseLib");
    free(xml);
    dlclose(library);
    printf("%d passed, %d failed\n", g_checks - g_failures, g_failures);
    return g_failures == 0 ? 0 : 1;
}
