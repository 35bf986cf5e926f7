/*
 * Builds a camera that exists only in memory: a GenICam description together with the behaviour
 * behind its registers. Create passes one factory through the Add functions, each of which
 * describes one group of features and attaches small operations that run when a register is read
 * (Compute) or written (OnWrite). Those operations find one another's registers by feature name
 * and share the AcquisitionActive register. Gains, user sets and files live in
 * SoftwareCamera::State, which the operations capture by reference, so it has to outlive the
 * device. Once the device is made, Create writes the starting values and then copies them as the
 * Default user set, in that order.
 */
#include "SoftwareCamera.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "WdUtilsLib/MemoryRegister.h"
#include "WdUtilsLib/Operations.h"
#include "WdUtilsLib/RegisterMap.h"

namespace LxDevicesLib {
namespace {

using LxGenICamLib::BooleanInfo;
using LxGenICamLib::CommandInfo;
using LxGenICamLib::DynamicFactory;
using LxGenICamLib::EnumEntryInfo;
using LxGenICamLib::EnumInfo;
using LxGenICamLib::FloatInfo;
using LxGenICamLib::IntegerInfo;
using LxGenICamLib::ParameterInfo;
using LxGenICamLib::StringInfo;
using QoUtilsLib::Result;
using WdUtilsLib::Device::OperationContext;

constexpr uint32_t kRO = 0, kRW = 1;
// For values that the device changes or computes itself, where a copy kept by the node map would
// go stale.
constexpr uint32_t kNoCache = 2;
// Both the length of FileAccessBuffer and the largest FileAccessLength, so one Read or Write can
// never ask for more than the buffer holds.
constexpr uint32_t kBufferLength = 512;
// The size up to which Write stores bytes in a file, and the largest FileAccessOffset: 65536.
constexpr size_t kFileCapacity = 64 * 1024;
constexpr int64_t kSensorWidth = 1920;
constexpr int64_t kSensorHeight = 1200;

// Pixel formats by their standard codes; bits 16 to 23 hold the bits per pixel.
const std::pair<const char*, uint32_t> kPixelFormats[] = {
    {"Mono8", 0x01080001},  {"Mono10", 0x01100003}, {"Mono12", 0x01100005},
    {"Mono16", 0x01100007}, {"RGB8", 0x02180014},
};

// What a user set keeps: the registers of these features, and the gains of every selector.
const char* const kUserSetFeatures[] = {"Width",       "Height",        "OffsetX",        "OffsetY",
                                        "ReverseX",    "ReverseY",      "PixelFormat",    "ExposureTime",
                                        "TriggerMode", "TriggerSource", "AcquisitionMode"};

// These numbers are the entry values of FileOperationSelector, and the switch in
// FileOperationExecute compares the register with them, so the two uses must stay the same.
enum FileOperation : int64_t { kOpen = 0, kClose = 1, kRead = 2, kWrite = 3 };
// The entry values of FileOpenMode; a file also remembers the one it was opened with, which
// decides whether Read and Write are let through.
enum FileMode : int64_t { kModeRead = 0, kModeWrite = 1, kModeReadWrite = 2 };

// Allocates the description of one feature with the fields that all of them need. The caller fills
// in the rest and hands the pointer to one of the factory's Add calls; nothing here deletes it.
// Features are in the standard name space unless the caller says otherwise.
template <class Info>
Info* Feature(const char* name, const char* category, const char* toolTip, bool standard = true) {
    auto* info = new Info;
    info->Name = name;
    info->Category = category;
    info->ToolTip = toolTip;
    info->NameSpace = standard ? 0 : 1;
    return info;
}

// Min, max and inc are fixed numbers here; a limit that moves with other values is set afterwards
// through pMax, as AddImageFormat does.
IntegerInfo* Integer(const char* name, const char* category, const char* toolTip, int64_t min, int64_t max,
                     int64_t inc = 1) {
    auto* info = Feature<IntegerInfo>(name, category, toolTip);
    info->Min = min;
    info->Max = max;
    info->Inc = inc;
    return info;
}

// A value of the device only, in no category.
IntegerInfo* Hidden(const char* name) {
    auto* info = Feature<IntegerInfo>(name, "", "", false);
    // Read-only holds for the host alone: the device's own operations still write such a register,
    // as AcquisitionStart does with AcquisitionActive.
    info->AccessMode = kRO;
    info->Visibility = 3;
    return info;
}

// Serves enumerations and booleans alike, since both keep their entries in the same form. It
// returns the pointer it was given, so that a call can wrap Feature directly.
template <class Info>
Info* WithEntries(Info* info, std::initializer_list<std::pair<const char*, uint32_t>> entries) {
    for (const auto& entry : entries) {
        auto* record = new EnumEntryInfo;
        record->Name = entry.first;
        record->NameSpace = 0;
        record->HasValue = true;
        record->Value = entry.second;
        info->Entries.push_back(record);
    }
    return info;
}

// A limit the device works out from another value, as cameras do: read afresh every time.
IntegerInfo* Limit(const char* name, int64_t sensorSize, const char* other) {
    // Two limits for each axis keep offset plus size within the sensor. With Width 640, OffsetXMax
    // is 1920 - 640 = 1280; once OffsetX is 1280, WidthMax is 1920 - 1280 = 640. Each limit reads
    // the other value's own register and not the other limit, so the pair does not go round in a
    // circle.
    IntegerInfo* info = Hidden(name);
    info->Cache = kNoCache;
    // The operation runs long after this call has returned, so it holds its own copy of the name.
    const std::string otherName = other;
    info->OperationsA.push_back(WdUtilsLib::Device::Compute([sensorSize, otherName](OperationContext& c) {
        return static_cast<uint64_t>(sensorSize) - c.GetInteger(otherName);
    }));
    return info;
}

// The action runs when the host writes the command's register. It has to end by setting that
// register back to 0, which is how the host sees that the command has finished.
CommandInfo* Command(const char* name, const char* category, const char* toolTip,
                     WdUtilsLib::Device::IOperation* action) {
    auto* info = Feature<CommandInfo>(name, category, toolTip);
    info->Operations.push_back(action);
    return info;
}

// Refuses a change of the image while the camera acquires.
WdUtilsLib::Device::IOperation* FixedWhileAcquiring(const char* name) {
    // The message is put together once, here, and copied into the operation. The check reads
    // AcquisitionActive at each write, so the feature can be changed again as soon as
    // AcquisitionStop has cleared it.
    const std::string message = std::string(name) + " cannot change while the camera acquires";
    return WdUtilsLib::Device::OnWrite([message](OperationContext& c) {
        return c.GetInteger("AcquisitionActive") ? OperationContext::Refuse(message) : Result();
    });
}

// The image format: its size within the sensor (each limit follows from the other values), its
// flips, the pixel format and the payload that follows from them. As on cameras, the size and the pixel
// format are locked while TLParamsLocked is set.
void AddImageFormat(DynamicFactory& factory) {
    const char* category = "ImageFormatControl";
    for (auto sensor :
         {std::make_pair("SensorWidth", kSensorWidth), std::make_pair("SensorHeight", kSensorHeight)}) {
        // Minimum and maximum are both the size itself, as a sensor has just one.
        auto* info = Integer(sensor.first, category, "Effective size of the sensor in pixels", sensor.second,
                             sensor.second);
        info->AccessMode = kRO;
        info->LocalValue = true;
        info->Value = sensor.second;
        factory.AddInteger(info);
    }
    factory.AddInteger(Limit("WidthMax", kSensorWidth, "OffsetX"));
    factory.AddInteger(Limit("HeightMax", kSensorHeight, "OffsetY"));
    factory.AddInteger(Limit("OffsetXMax", kSensorWidth, "Width"));
    factory.AddInteger(Limit("OffsetYMax", kSensorHeight, "Height"));
    struct Size {
        const char* name;
        const char* toolTip;
        int64_t min, inc;
        const char* pMax;
    };
    const Size sizes[] = {
        {"Width", "Width of the image in pixels", 16, 16, "WidthMax"},
        {"Height", "Height of the image in pixels", 2, 2, "HeightMax"},
        {"OffsetX", "Horizontal offset of the image from the sensor's origin", 0, 16, "OffsetXMax"},
        {"OffsetY", "Vertical offset of the image from the sensor's origin", 0, 2, "OffsetYMax"},
    };
    for (const Size& size : sizes) {
        // The fixed maximum is only a placeholder for the description; the bound that counts is
        // the limit named by pMax. Minimum and increment go together: Width takes 16, 32 and so on
        // up to 1920, Height 2, 4 and so on up to 1200.
        auto* info =
            Integer(size.name, category, size.toolTip, size.min, IntegerInfo::sDefaultMaximum, size.inc);
        info->pMax = size.pMax;
        info->Unit = "px";
        info->Streamable = true;
        // UserSetLoad writes these registers inside the device, unseen by the node map, so a
        // cached value has to be dropped when the command runs. Each feature listed in
        // kUserSetFeatures needs this line.
        info->pInvalidators = {"UserSetLoad"};
        info->pIsLocked = "TLParamsLocked";
        // A second guard beside TLParamsLocked: it depends on AcquisitionActive, which the device
        // sets itself, and so also holds when a host starts the acquisition without locking the
        // parameters.
        info->OperationsA.push_back(FixedWhileAcquiring(size.name));
        factory.AddInteger(info);
    }
    for (auto flip : {std::make_pair("ReverseX", "Whether the image is flipped horizontally"),
                      std::make_pair("ReverseY", "Whether the image is flipped vertically")}) {
        // The flips change neither the size nor the payload, but they are held fixed during an
        // acquisition like the rest of the image format.
        auto* reverse =
            WithEntries(Feature<BooleanInfo>(flip.first, category, flip.second), {{"False", 0}, {"True", 1}});
        reverse->Streamable = true;
        reverse->pInvalidators = {"UserSetLoad"};
        reverse->pIsLocked = "TLParamsLocked";
        reverse->Operations.push_back(FixedWhileAcquiring(flip.first));
        factory.AddBoolean(reverse);
    }
    auto* format = Feature<EnumInfo>("PixelFormat", category, "Format of the pixels of the image");
    for (const auto& pixel : kPixelFormats) {
        auto* entry = new EnumEntryInfo;
        entry->Name = pixel.first;
        entry->NameSpace = 0;
        entry->HasValue = true;
        // The code is what the register holds, and PayloadSize takes the bits per pixel out of it,
        // so a new format needs a code with the right bits 16 to 23.
        entry->Value = pixel.second;
        format->Entries.push_back(entry);
    }
    format->Streamable = true;
    format->pInvalidators = {"UserSetLoad"};
    format->pIsLocked = "TLParamsLocked";
    format->Operations.push_back(FixedWhileAcquiring("PixelFormat"));
    factory.AddEnum(format);
    auto* payload = Integer("PayloadSize", category, "Bytes of one image", 0, IntegerInfo::sDefaultMaximum);
    payload->AccessMode = kRO;
    // No register write by the host changes this value directly, so it is worked out at each read
    // and not cached.
    payload->Cache = kNoCache;
    payload->Unit = "B";
    // Computed from these by the device: whoever watches it hears of their changes.
    payload->pInvalidators = {"Width", "Height", "PixelFormat"};
    payload->OperationsA.push_back(WdUtilsLib::Device::Compute([](OperationContext& c) {
        // For Mono8, 0x01080001 shifted right by 16 is 0x0108, and the mask leaves 8 bits: 640 x
        // 480 x 8 / 8 = 307200 bytes. RGB8 gives 0x18, which is 24 bits, and so 921600 bytes for
        // the same size. Mono10 counts 16 bits, as its pixels are not packed.
        const uint64_t bitsPerPixel = (c.GetInteger("PixelFormat") >> 16) & 0xFF;
        return c.GetInteger("Width") * c.GetInteger("Height") * bitsPerPixel / 8;
    }));
    factory.AddInteger(payload);
}

// AcquisitionActive is the only record of whether the camera acquires. AcquisitionStart and
// AcquisitionStop set it without looking at its old value, so repeating either is harmless;
// FixedWhileAcquiring and UserSetLoad read it.
void AddAcquisition(DynamicFactory& factory) {
    const char* category = "AcquisitionControl";
    factory.AddInteger(Hidden("AcquisitionActive"));
    auto* mode =
        WithEntries(Feature<EnumInfo>("AcquisitionMode", category, "How many images an acquisition takes"),
                    {{"Continuous", 0}, {"SingleFrame", 1}});
    mode->Streamable = true;
    mode->pInvalidators = {"UserSetLoad"};
    factory.AddEnum(mode);
    factory.AddCommand(Command("AcquisitionStart", category, "Starts the acquisition",
                               WdUtilsLib::Device::OnWrite([](OperationContext& c) {
                                   c.SetInteger("AcquisitionActive", 1);
                                   c.SetInteger(0);  // done at once
                               })));
    factory.AddCommand(Command("AcquisitionStop", category, "Stops the acquisition",
                               WdUtilsLib::Device::OnWrite([](OperationContext& c) {
                                   c.SetInteger("AcquisitionActive", 0);
                                   c.SetInteger(0);
                               })));
    auto* exposure =
        Feature<FloatInfo>("ExposureTime", category, "Exposure time of each image in microseconds");
    // Eight bytes, so the register holds a double.
    exposure->Length = 8;
    exposure->Min = 10.0;
    exposure->Max = 1e6;
    exposure->Unit = "us";
    exposure->Streamable = true;
    exposure->pInvalidators = {"UserSetLoad"};
    factory.AddFloat(exposure);
    auto* trigger =
        WithEntries(Feature<EnumInfo>("TriggerMode", category, "Whether images wait for a trigger"),
                    {{"Off", 0}, {"On", 1}});
    trigger->Streamable = true;
    trigger->pInvalidators = {"UserSetLoad"};
    factory.AddEnum(trigger);
    auto* source = WithEntries(Feature<EnumInfo>("TriggerSource", category, "Where the trigger comes from"),
                               {{"Software", 0}, {"Line0", 1}});
    source->Streamable = true;
    source->pInvalidators = {"UserSetLoad"};
    factory.AddEnum(source);
    factory.AddCommand(Command("TriggerSoftware", category, "Triggers one image",
                               WdUtilsLib::Device::OnWrite([](OperationContext& c) {
                                   // A software trigger is taken only with TriggerMode On (1) and
                                   // TriggerSource Software (0). Otherwise the write is refused
                                   // with the reason, and the mode is tested first, so with both
                                   // wrong the host hears about the mode.
                                   if (c.GetInteger("TriggerMode") == 0)
                                       return OperationContext::Refuse("TriggerMode is Off");
                                   if (c.GetInteger("TriggerSource") != 0)
                                       return OperationContext::Refuse("TriggerSource is not Software");
                                   c.SetInteger(0);
                                   return Result();
                               })));
}

// Gain by selector: the device keeps one gain for each selector value.
void AddGain(DynamicFactory& factory, SoftwareCamera::State& state) {
    const char* category = "AnalogControl";
    auto* selector = WithEntries(Feature<EnumInfo>("GainSelector", category, "Which gain Gain controls"),
                                 {{"All", 0}, {"Red", 1}, {"Green", 2}, {"Blue", 3}});
    // Tells the node map that Gain stands for another value whenever the selector changes.
    selector->pSelected = {"Gain"};
    selector->Streamable = true;
    factory.AddEnum(selector);
    auto* gain = Feature<FloatInfo>("Gain", category, "Amplification of the selected channel in dB");
    gain->Length = 8;
    gain->Min = 0.0;
    gain->Max = 24.0;
    gain->Unit = "dB";
    gain->Streamable = true;
    // Both GainSelector and UserSetLoad change what Gain reads without a write to Gain, so it must
    // not be cached.
    gain->Cache = kNoCache;
    // Gain's value is kept in state.gains and not in its register: a read fetches the selected
    // channel's gain, and the write operation below stores into the same place. With GainSelector
    // at Red, writing 6.0 sets gains[1], and the other three stay as they were.
    gain->OperationsA.push_back(WdUtilsLib::Device::Compute([&state](OperationContext& c) {
        return state.gains[static_cast<int64_t>(c.GetInteger("GainSelector"))];
    }));
    gain->OperationsB.push_back(WdUtilsLib::Device::OnWrite([&state](OperationContext& c) {
        state.gains[static_cast<int64_t>(c.GetInteger("GainSelector"))] = c.GetFloat();
    }));
    factory.AddFloat(gain);
    // One gain for each entry of GainSelector, so a new entry needs a higher bound here. This runs
    // before Create copies the gains into the Default user set, which therefore holds 0 dB for all
    // four.
    for (int64_t channel = 0; channel < 4; ++channel)
        state.gains[channel] = 0.0;
}

// User sets: UserSet1 and UserSet2 keep what UserSetSave saved; Default gives the values the camera
// started with.
void AddUserSets(DynamicFactory& factory, SoftwareCamera::State& state) {
    const char* category = "UserSetControl";
    auto* selector =
        WithEntries(Feature<EnumInfo>("UserSetSelector", category, "The user set to save or load"),
                    {{"Default", 0}, {"UserSet1", 1}, {"UserSet2", 2}});
    factory.AddEnum(selector);
    factory.AddCommand(Command("UserSetSave", category, "Saves the current settings in the selected user set",
                               WdUtilsLib::Device::OnWrite([&state](OperationContext& c) {
                                   // Set 0 is refused because it holds the starting values that
                                   // Create stored, the only copy of them.
                                   const auto set = static_cast<int64_t>(c.GetInteger("UserSetSelector"));
                                   if (set == 0)
                                       return OperationContext::Refuse(
                                           "the Default user set cannot be overwritten");
                                   // The first save creates the set and a later one overwrites it.
                                   // Registers are kept as raw bytes, so integers, enumerations
                                   // and floats need no separate handling.
                                   SoftwareCamera::UserSet& saved = state.userSets[set];
                                   for (const char* name : kUserSetFeatures)
                                       saved.registers[name] = c.Register(name).GetBytes();
                                   // Gains are copied apart from the registers, since the Gain
                                   // register only ever stands for the selected channel.
                                   saved.gains = state.gains;
                                   c.SetInteger(0);
                                   return Result();
                               })));
    factory.AddCommand(
        Command("UserSetLoad", category, "Loads the selected user set into the current settings",
                WdUtilsLib::Device::OnWrite([&state](OperationContext& c) {
                    // A load rewrites the size and the pixel format, which must not change during
                    // an acquisition, so the whole load is refused and not just a part of it.
                    if (c.GetInteger("AcquisitionActive"))
                        return OperationContext::Refuse("user sets cannot be loaded while acquiring");
                    const auto set = static_cast<int64_t>(c.GetInteger("UserSetSelector"));
                    auto found = state.userSets.find(set);
                    // UserSet1 and UserSet2 have no record until their first save; Default always
                    // has one, made by Create.
                    if (found == state.userSets.end())
                        return OperationContext::Refuse("the selected user set was never saved");
                    // Only features from kUserSetFeatures are written back. GainSelector,
                    // UserSetSelector and DeviceUserID keep their present values.
                    for (const auto& saved : found->second.registers)
                        c.Register(saved.first).SetBytes(saved.second);
                    state.gains = found->second.gains;
                    c.SetInteger(0);
                    return Result();
                })));
}

// The files on the device, through the standard file access features.
void AddFileAccess(DynamicFactory& factory, SoftwareCamera::State& state) {
    const char* category = "FileAccessControl";
    auto* file = WithEntries(Feature<EnumInfo>("FileSelector", category, "The file to operate on"),
                             {{"UserData", 0}, {"ReadMe", 1}});
    // The features whose value or meaning depends on the chosen file.
    file->pSelected = {"FileOperationSelector", "FileOpenMode",        "FileAccessOffset", "FileAccessLength",
                       "FileOperationStatus",   "FileOperationResult", "FileSize"};
    factory.AddEnum(file);
    factory.AddEnum(
        WithEntries(Feature<EnumInfo>("FileOperationSelector", category, "The operation to carry out"),
                    {{"Open", kOpen}, {"Close", kClose}, {"Read", kRead}, {"Write", kWrite}}));
    // Writing is offered only for files that may be written.
    IntegerInfo* writable = Hidden("FileWritable");
    writable->Cache = kNoCache;
    // Looks at the file selected at the moment of the read, so the open modes on offer follow
    // FileSelector.
    writable->OperationsA.push_back(WdUtilsLib::Device::Compute([&state](OperationContext& c) {
        auto found = state.files.find(static_cast<int64_t>(c.GetInteger("FileSelector")));
        return static_cast<uint64_t>(found != state.files.end() && found->second.writable);
    }));
    factory.AddInteger(writable);
    auto* mode = WithEntries(Feature<EnumInfo>("FileOpenMode", category, "How Open opens the file"),
                             {{"Read", kModeRead}, {"Write", kModeWrite}, {"ReadWrite", kModeReadWrite}});
    // Write and ReadWrite are tied to FileWritable and can be chosen only for a writable file;
    // Read has no condition.
    for (EnumEntryInfo* entry : mode->Entries) {
        if (entry->Value != kModeRead)
            entry->pIsAvailable = "FileWritable";
    }
    factory.AddEnum(mode);
    factory.AddInteger(
        Integer("FileAccessOffset", category, "Where Read and Write start in the file", 0, kFileCapacity));
    factory.AddInteger(Integer("FileAccessLength", category, "Bytes Read and Write move", 0, kBufferLength));
    auto* buffer =
        Feature<LxGenICamLib::RegisterInfo>("FileAccessBuffer", category, "The bytes Read and Write move");
    buffer->Length = kBufferLength;
    // Read fills the buffer from inside the device, so the host has to fetch it anew after each
    // operation.
    buffer->Cache = kNoCache;
    factory.AddRegister(buffer);
    auto* status =
        WithEntries(Feature<EnumInfo>("FileOperationStatus", category, "How the last operation ended"),
                    {{"Success", 0}, {"Failure", 1}});
    status->AccessMode = kRO;
    status->Cache = kNoCache;
    factory.AddEnum(status);
    auto* result = Integer("FileOperationResult", category, "Bytes the last Read or Write moved", 0,
                           IntegerInfo::sDefaultMaximum);
    result->AccessMode = kRO;
    result->Cache = kNoCache;
    factory.AddInteger(result);
    auto* size =
        Integer("FileSize", category, "Size of the selected file in bytes", 0, IntegerInfo::sDefaultMaximum);
    size->AccessMode = kRO;
    // The size changes with the selected file, with each Write that extends it, and when Open
    // empties it.
    size->Cache = kNoCache;
    size->OperationsA.push_back(WdUtilsLib::Device::Compute([&state](OperationContext& c) {
        auto found = state.files.find(static_cast<int64_t>(c.GetInteger("FileSelector")));
        return static_cast<uint64_t>(found == state.files.end() ? 0 : found->second.data.size());
    }));
    factory.AddInteger(size);
    factory.AddCommand(Command(
        "FileOperationExecute", category, "Carries out the selected operation on the selected file",
        WdUtilsLib::Device::OnWrite([&state](OperationContext& c) {
            // A failed file operation is not a refused write: the command itself succeeds, and the
            // host learns the outcome from FileOperationStatus. Every path therefore ends in
            // finish, which sets the status and the byte count before it clears the command's
            // register.
            const auto finish = [&c](bool success, uint64_t moved) {
                c.SetInteger("FileOperationStatus", success ? 0 : 1);
                c.SetInteger("FileOperationResult", moved);
                c.SetInteger(0);
            };
            auto found = state.files.find(static_cast<int64_t>(c.GetInteger("FileSelector")));
            if (found == state.files.end())
                return finish(false, 0);
            SoftwareCamera::File& target = found->second;
            const auto mode = static_cast<int64_t>(c.GetInteger("FileOpenMode"));
            const uint64_t offset = c.GetInteger("FileAccessOffset");
            // Limited again here, so that the copies below stay within the buffer whatever the
            // register holds.
            const uint64_t length = std::min<uint64_t>(c.GetInteger("FileAccessLength"), kBufferLength);
            switch (static_cast<int64_t>(c.GetInteger("FileOperationSelector"))) {
                case kOpen:
                    // A file can be open once at a time, and a read-only file opens only for
                    // reading. The mode is tested here too, since the register may hold a mode
                    // chosen while another file was selected.
                    if (target.open || (mode != kModeRead && !target.writable))
                        return finish(false, 0);
                    target.open = true;
                    target.mode = mode;
                    // Write starts from an empty file, while ReadWrite keeps the contents so that
                    // parts of them can be replaced.
                    if (mode == kModeWrite)
                        target.data.clear();
                    return finish(true, 0);
                case kClose:
                    if (!target.open)
                        return finish(false, 0);
                    target.open = false;
                    return finish(true, 0);
                case kRead: {
                    if (!target.open || target.mode == kModeWrite)
                        return finish(false, 0);
                    // Never reads past the end. A file of 1000 bytes gives 512 at offset 0, then
                    // 488 at offset 512, and at offset 1000 a success with 0 bytes, by which a
                    // host can tell that it has reached the end.
                    const uint64_t count = offset >= target.data.size()
                                               ? 0
                                               : std::min<uint64_t>(length, target.data.size() - offset);
                    WdUtilsLib::Device::MemoryRegister& window = c.Register("FileAccessBuffer");
                    // The whole buffer is replaced, with zeros after the bytes read, so nothing of
                    // an earlier transfer stays in it. The host has to go by FileOperationResult
                    // for how many bytes count.
                    std::vector<uint8_t> bytes(kBufferLength, 0);
                    std::memcpy(bytes.data(), target.data.data() + offset, count);
                    window.SetBytes(bytes);
                    return finish(true, count);
                }
                case kWrite: {
                    if (!target.open || target.mode == kModeRead)
                        return finish(false, 0);
                    // A write that crosses the capacity is cut short and still succeeds: 512 bytes
                    // at offset 65400 store 65536 - 65400 = 136. The host sees this from
                    // FileOperationResult.
                    const uint64_t count =
                        offset >= kFileCapacity ? 0 : std::min<uint64_t>(length, kFileCapacity - offset);
                    const std::vector<uint8_t> bytes = c.Register("FileAccessBuffer").GetBytes();
                    // The file grows only when the write ends beyond its present size, and a gap
                    // between the old end and the offset is filled with zeros. Writing inside the
                    // file leaves its size alone.
                    if (target.data.size() < offset + count)
                        target.data.resize(offset + count);
                    std::memcpy(target.data.data() + offset, bytes.data(), count);
                    return finish(true, count);
                }
                default:
                    return finish(false, 0);
            }
        })));
    const std::string readMe =
        "This is a file on lxgenicam's built-in software camera.\n"
        "Copy it with:     lxgenicam file get ReadMe readme.txt\n"
        "Write your own:   lxgenicam file put notes.txt UserData\n";
    // The keys are the entry values of FileSelector: 0 is UserData, which starts empty and may be
    // written, and 1 is ReadMe.
    state.files[0].writable = true;
    state.files[1].data.assign(readMe.begin(), readMe.end());
}

// The four identification texts are constants computed at each read, while DeviceUserID is an
// ordinary register that the host can write.
void AddDeviceControl(DynamicFactory& factory) {
    const char* category = "DeviceControl";
    const std::pair<const char*, const char*> texts[] = {
        {"DeviceVendorName", "LxGenICam"},
        {"DeviceModelName", "Software Camera"},
        {"DeviceSerialNumber", "SW-0001"},
        {"DeviceVersion", LXGENICAM_VERSION_TEXT},
    };
    for (const auto& text : texts) {
        auto* info = Feature<StringInfo>(text.first, category, "");
        info->AccessMode = kRO;
        info->Length = 32;
        // A copy for the operation to keep, as the table of texts ends with this function.
        const std::string value = text.second;
        info->OperationsA.push_back(
            WdUtilsLib::Device::Compute([value](OperationContext&) { return value; }));
        factory.AddString(info);
    }
    auto* user = Feature<StringInfo>("DeviceUserID", category, "A name of the user's choice for the camera");
    user->Length = 16;
    user->Streamable = true;
    factory.AddString(user);
}

}  // namespace

// Describes all features first and makes the device from them in one step. The order of the Add
// calls is free where features refer to each other only by name, as Width does to UserSetLoad,
// which is added later. AddGain has to run before the Default user set is taken at the end, as it
// sets the gains.
LxResult SoftwareCamera::Create() {
    LxGenICamLib::GenICamVersion version;
    version.VendorName = "LxGenICam";
    version.ModelName = "SoftwareCamera";
    DynamicFactory factory(&m_registers, nullptr, &version);
    AddDeviceControl(factory);
    AddImageFormat(factory);
    AddAcquisition(factory);
    AddGain(factory, m_state);
    AddUserSets(factory, m_state);
    AddFileAccess(factory, m_state);
    // Registers exist only after this call, so the starting values cannot be written earlier. On
    // failure the function returns before the description and the Default user set are stored.
    const QoUtilsLib::Result result = m_device.Create(factory);
    if (!result.IsOK())
        return LxResult(LxResultCode::GENERIC_ERROR,
                        result.GetMessage() ? result.GetMessage() : "the software camera cannot be made");
    // Copied, because the factory ends with this function.
    m_description = std::string(factory.GetDocument());
    // The values the camera starts with, which the Default user set gives back.
    auto* map = m_device.GetRegisterMap();
    // Writes straight into the register map and not through the node map, whose limits and locks
    // are therefore not consulted: the values below have to fit the features' ranges by
    // themselves.
    const auto setInteger = [map](const char* name, uint64_t value) {
        dynamic_cast<WdUtilsLib::Device::MemoryRegister&>(*map->GetByName(name)).SetInteger(value);
    };
    // Zero would be below the minimum of Width, Height and ExposureTime and is no entry of
    // PixelFormat, so these four need a starting value. 640 is a multiple of 16 and 480 of 2, as
    // the increments ask.
    setInteger("Width", 640);
    setInteger("Height", 480);
    setInteger("PixelFormat", kPixelFormats[0].second);
    dynamic_cast<WdUtilsLib::Device::MemoryRegister&>(*map->GetByName("ExposureTime")).SetFloat(10000.0);
    // Taken last, so that the set holds the values written above. A starting value set after this
    // point would be missing from what loading Default gives back.
    UserSet& defaults = m_state.userSets[0];
    for (const char* name : kUserSetFeatures)
        defaults.registers[name] =
            dynamic_cast<WdUtilsLib::Device::MemoryRegister&>(*map->GetByName(name)).GetBytes();
    defaults.gains = m_state.gains;
    return LxResult();
}

}  // namespace LxDevicesLib
