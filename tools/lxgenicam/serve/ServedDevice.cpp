/*
 * Carries out the JSON interface's requests on one device and tells the event hub which features
 * changed. The public operations lock m_mutex and the private helpers expect it held already,
 * because std::mutex cannot be locked twice by one thread. A typical change drops any older
 * transfer error, runs the operation, builds the failure reply while the new transfer error can
 * still be asked for, and then calls RefreshAll. Each feature read passes through Notice, which
 * compares its JSON with m_known and publishes a difference. Values from a client are converted by
 * the Write helpers, which also decide whether a refusal is the client's mistake or the device's
 * state.
 */
#include "ServedDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <list>

#include "JsonOutput.h"
#include "Scratch.h"

namespace LxTool {
namespace {

using Json = nlohmann::ordered_json;

// The status tells the client where a failure lies: 400 for a request that is wrong in itself, 404
// for a feature or file that cannot be found, 409 for something the device does not take in its
// present state, and 502 for a transfer to the device that failed.
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kBadGateway = 502;

LxResult Invalid(const std::string& text) {
    return LxResult(LxResultCode::INVALID_PARAMETER, text);
}

// A result without a code gets GENERIC_ERROR and one without a message the word "failed", so the
// reply carries both: "cannot save the settings: failed". The text in `what` has to bring its own
// separator.
LxResult FromPersistence(const QoUtilsLib::Result& result, const std::string& what) {
    const char* message = result.GetMessage();
    return LxResult(result.GetCode() ? result.GetCode() : LxResultCode::GENERIC_ERROR,
                    what + (message ? message : "failed"));
}

// Status 200 and the JSON content type come from the defaults of ApiReply; a caller with other
// content sets the type afterwards.
ApiReply Ok(std::string body) {
    ApiReply reply;
    reply.body = std::move(body);
    return reply;
}

// A write as it went: the library's result, and whether the value was wrong for the feature
// (of another type, out of its range, no entry offered, too long), which makes a refusal a bad
// request rather than a device that cannot take it now.
struct WriteOutcome {
    LxResult result;
    // Looked at only when `result` is a failure: a value judged wrong here that the feature takes
    // all the same is answered as a success.
    bool badValue = false;
};

// For values refused before SetValue is reached, so the device has not been touched.
WriteOutcome BadValue(const std::string& text) {
    return {Invalid(text), true};
}

// Whether the integer is outside the feature's range or off its increment, as far as they are known.
bool OutsideIntegers(const LxFeatureInfo& info, int64_t number) {
    // Without a known minimum the increment has no starting point and is not checked. With minimum
    // 10, maximum 100 and increment 4, the number 18 passes (8 % 4 is 0), while 15 is off the
    // increment (5 % 4 is 1) and 101 is over the maximum.
    const bool hasMin = info.min.kind == LxFeatureValue::Integer;
    if ((hasMin && number < info.min.integer) ||
        (info.max.kind == LxFeatureValue::Integer && number > info.max.integer))
        return true;
    // number >= min here: the distance fits the unsigned type.
    return hasMin && info.inc.kind == LxFeatureValue::Integer && info.inc.integer > 1 &&
           (uint64_t(number) - uint64_t(info.min.integer)) % uint64_t(info.inc.integer) != 0;
}

bool OutsideFloats(const LxFeatureInfo& info, double number) {
    // NaN compares false with both limits and would pass as inside the range, hence the test of
    // its own.
    return std::isnan(number) || (info.min.kind == LxFeatureValue::Float && number < info.min.floating) ||
           (info.max.kind == LxFeatureValue::Float && number > info.max.floating);
}

WriteOutcome WriteInteger(LxGenInteger& feature, const LxFeatureInfo& info, const Json& value) {
    const bool whole = value.is_number_integer() ||
                       (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
    if (!whole)
        return BadValue(info.name.str() + " takes an integer");
    // The largest int64_t has no exact double and would round up to 2^63, so the upper limit is
    // tested with >=. The lower limit, -2^63, is exact and still allowed. Without these tests the
    // cast below would be undefined for a large double, and an unsigned 18446744073709551615 would
    // turn into -1.
    const double twoTo63 = std::ldexp(1.0, 63);
    if ((value.is_number_unsigned() &&
         value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) ||
        (value.is_number_float() && (value.get<double>() >= twoTo63 || value.get<double>() < -twoTo63)))
        return BadValue(info.name.str() + ": " + value.dump() + " is beyond the integers the device takes");
    const int64_t number =
        value.is_number_float() ? static_cast<int64_t>(value.get<double>()) : value.get<int64_t>();
    return {feature.SetValue(number), OutsideIntegers(info, number)};
}

WriteOutcome WriteFloat(LxGenFloat& feature, const LxFeatureInfo& info, const Json& value) {
    double number = 0.0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value == "inf" || value == "-inf" || value == "nan") {
        // Written as the feature's JSON writes the numbers JSON has none for.
        const std::string text = value.get<std::string>();
        // JSON has no literal for these three, so they arrive as strings; other strings, "1.5"
        // among them, are refused below.
        number = text == "nan" ? std::nan("") : text == "inf" ? HUGE_VAL : -HUGE_VAL;
    } else {
        return BadValue(info.name.str() + " takes a number");
    }
    return {feature.SetValue(number), OutsideFloats(info, number)};
}

WriteOutcome WriteEnumeration(LxGenEnum& feature, const LxFeatureInfo& info, const Json& value) {
    if (!value.is_string())
        return BadValue(info.name.str() + " takes the name of one of its entries");
    const std::string symbol = value.get<std::string>();
    // An entry that exists but is not available now counts as not offered, so choosing it gives a
    // bad request when the write fails. The symbol goes to SetValue regardless, and the library
    // has the last word.
    const bool offered = std::any_of(
        info.entries.begin(), info.entries.end(),
        [&](const LxFeatureEntry& entry) { return entry.available && entry.name.str() == symbol; });
    return {feature.SetValue(symbol), !offered};
}

// Two digits make a byte, the high half first, in either case: "0aFF" gives 10 and 255. An odd
// number of digits or any other character, a space or a "0x" prefix included, fails. Empty text
// succeeds with no bytes. On failure `bytes` may hold the part read so far, so callers must not
// use it.
bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto digit = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

WriteOutcome WriteRegister(LxGenRegister& feature, const LxFeatureInfo& info, const Json& value) {
    std::vector<uint8_t> bytes;
    if (!value.is_string() || !ParseHex(value.get<std::string>(), bytes))
        return BadValue(info.name.str() + " takes its bytes as hexadecimal text");
    // A register is written whole: fewer bytes than its length are refused as well as more. When
    // the length is not known, the check is left to the library.
    if (info.length.kind == LxFeatureValue::Integer && int64_t(bytes.size()) != info.length.integer)
        return BadValue(info.name.str() + " holds " + std::to_string(info.length.integer) + " bytes, not " +
                        std::to_string(bytes.size()));
    // Form and known length have been checked by now, so a refusal from here on is put down to the
    // device, not to the value.
    return {feature.Set(bytes.data(), static_cast<int64_t>(bytes.size())), false};
}

// Writes the value, typed as the feature's JSON gives values of its kind.
WriteOutcome WriteValue(LxGenParameter& parameter, const LxFeatureInfo& info, const Json& value) {
    // The parameter's class picks the conversion, and the JSON type must match it; apart from
    // whole floats for integers and the three named floats, nothing is converted. The text "true"
    // does not set a boolean, for example.
    if (auto* integer = dynamic_cast<LxGenInteger*>(&parameter))
        return WriteInteger(*integer, info, value);
    if (auto* floating = dynamic_cast<LxGenFloat*>(&parameter))
        return WriteFloat(*floating, info, value);
    if (auto* enumeration = dynamic_cast<LxGenEnum*>(&parameter))
        return WriteEnumeration(*enumeration, info, value);
    if (auto* boolean = dynamic_cast<LxGenBoolean*>(&parameter)) {
        if (!value.is_boolean())
            return BadValue(info.name.str() + " takes true or false");
        return {boolean->SetValue(value.get<bool>()), false};
    }
    if (auto* text = dynamic_cast<LxGenString*>(&parameter)) {
        if (!value.is_string())
            return BadValue(info.name.str() + " takes a text");
        const std::string given = value.get<std::string>();
        // The length is compared in bytes, not characters: JSON strings are UTF-8, so "é" takes
        // two.
        const bool tooLong =
            info.length.kind == LxFeatureValue::Integer && int64_t(given.size()) > info.length.integer;
        return {text->SetValue(given), tooLong};
    }
    if (auto* bytes = dynamic_cast<LxGenRegister*>(&parameter))
        return WriteRegister(*bytes, info, value);
    if (dynamic_cast<LxGenCommand*>(&parameter))
        return BadValue(info.name.str() + " is a command: execute it (POST /api/features/" + info.name.str() +
                        "/execute)");
    return BadValue(info.name.str() + " is of a kind that takes no value");
}

std::string NotWritable(const LxFeatureInfo& info) {
    return info.name.str() + " cannot be written: " + info.notWritableBecause.str();
}

}  // namespace

ApiReply ApiReply::Error(int status, const LxResult& result) {
    ApiReply reply;
    reply.status = status;
    reply.body = LxResultToJson(result).str();
    return reply;
}

ServedDevice::ServedDevice(LxDevice& device, EventHub& events, std::string scratchFolder)
    : m_device(device), m_events(events), m_scratch(std::move(scratchFolder)) {}

// The parameters keep the address of m_changes, so it must be unregistered before the member is
// destroyed. The device has to outlive this object for the same reason. Without Start nothing was
// registered.
ServedDevice::~ServedDevice() {
    if (!m_listening)
        return;
    for (uint32_t i = 0; i < Parameters().GetCount(); ++i)
        Parameters().Get(i)->UnregisterEventSink(&m_changes);
}

// The sink locks its own mutex, not the one of ServedDevice: Poll holds that one while the node
// map reports changes, and locking it again here would block forever. Only the name is noted; the
// feature is read later by Poll. A parameter reported repeatedly is kept once.
void ServedDevice::ChangeSink::OnParameterChanged(LxGenParameter* parameter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names.insert(parameter->GetName().str());
}

std::set<std::string> ServedDevice::ChangeSink::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_names);
}

void ServedDevice::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first reading fills m_known without publishing anything. Listening starts afterwards, so
    // this walk is not itself recorded as a set of changes.
    RefreshAll();
    for (uint32_t i = 0; i < Parameters().GetCount(); ++i)
        Parameters().Get(i)->RegisterEventSink(&m_changes);
    m_listening = true;
}

// Compares the whole JSON text, so a changed range or access state is told as well as a changed
// value. Needs m_mutex, which guards m_known.
void ServedDevice::Notice(const LxFeatureInfo& info) {
    std::string json = info.ToJson().str();
    std::string& known = m_known[info.name.str()];
    if (known == json)
        return;
    // The lookup above has just made an empty entry for a name not seen before. Such a feature is
    // remembered but not published, since there is nothing it could have changed from.
    const bool first = known.empty();
    known = json;
    if (first)
        return;
    Json feature = Json::parse(json, nullptr, false);
    if (feature.is_discarded())
        return;
    // Copied out before `feature` is moved into the event; a feature without a value, such as one
    // that cannot be read, is told with null.
    const Json value = feature.contains("value") ? feature["value"] : Json();
    m_events.Publish(
        JsonText(Json{{"name", info.name.str()}, {"value", value}, {"feature", std::move(feature)}}));
}

// Walks with a default filter rather than the one of a client's request, so that m_known does not
// depend on what a page happens to show.
void ServedDevice::RefreshAll() {
    std::vector<LxFeatureInfo> features;
    DescribeFeatures(Parameters(), WalkFilter(), features);
    for (const LxFeatureInfo& info : features)
        Notice(info);
}

// Call this right after the failed operation and before RefreshAll, whose own reads could
// otherwise be mistaken for the cause. Callers take any earlier transfer error before they begin.
// When a transfer did fail, the reply has its codes but keeps the operation's description, which
// says what was being tried.
ApiReply ServedDevice::DeviceFailure(int status, const LxResult& result) {
    const LxResult transfer = m_device.TakeTransferError();
    if (!transfer.IsOK())
        return ApiReply::Error(
            kBadGateway, LxResult(transfer.GetCode(), transfer.GetSecondCode(), result.GetDescription()));
    return ApiReply::Error(status, result);
}

// The operation runs with m_mutex held, so it must work on the device it is given and not call
// this object's public methods. Features are read again after a failure too, because the operation
// may have got part of the way. Success gives status 200 with an empty body.
ApiReply ServedDevice::Change(const std::function<LxResult(LxDevice&)>& operation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device.TakeTransferError();
    const LxResult result = operation(m_device);
    const ApiReply reply = result.IsOK() ? ApiReply() : DeviceFailure(kConflict, result);
    RefreshAll();
    return reply;
}

ApiReply ServedDevice::Device() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const LxResult usable = m_device.CheckUsable();
    Json json = {{"name", m_device.GetName().str()},
                 {"kind", LxDeviceKindName(m_device.GetKind())},
                 {"file_access", LxGenFile::IsSupported(&Parameters())},
                 {"usable", usable.IsOK()}};
    if (!usable.IsOK())
        json["error"] = usable.GetDescription().str();
    return Ok(JsonText(json));
}

ApiReply ServedDevice::Features(const WalkFilter& filter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LxFeatureInfo> features;
    const LxResult result = DescribeFeatures(Parameters(), filter, features);
    if (!result.IsOK())
        return ApiReply::Error(kNotFound, result);
    // Plain reads go through Notice as well: a value found changed while answering one client is
    // told to the others.
    for (const LxFeatureInfo& info : features)
        Notice(info);
    return Ok(FeatureListJson(features));
}

ApiReply ServedDevice::FeaturesNamed(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LxFeatureInfo> features;
    DescribeNamed(Parameters(), std::vector<LxString>(names.begin(), names.end()), features);
    for (const LxFeatureInfo& info : features)
        Notice(info);
    return Ok(FeatureListJson(features));
}

ApiReply ServedDevice::Feature(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LxFeatureInfo info;
    const LxResult result = LxFeatureInfo::Describe(Parameters(), name, info);
    if (!result.IsOK())
        return ApiReply::Error(kNotFound, result);
    Notice(info);
    return Ok(info.ToJson().str());
}

ApiReply ServedDevice::Write(const std::string& name, const std::string& body) {
    // Parsed without exceptions and before the lock is taken, so a malformed body neither throws
    // nor keeps other requests waiting.
    const Json request = Json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("value"))
        return ApiReply::Error(kBadRequest,
                               Invalid("the body must be a JSON object with the value: {\"value\": ...}"));
    std::lock_guard<std::mutex> lock(m_mutex);
    LxFeatureInfo info;
    const LxResult described = LxFeatureInfo::Describe(Parameters(), name, info);
    if (!described.IsOK())
        return ApiReply::Error(kNotFound, described);
    if (!info.notWritableBecause.IsEmpty())
        return ApiReply::Error(kConflict, LxResult(LxResultCode::STATE_ERROR, NotWritable(info)));
    m_device.TakeTransferError();
    // Describe has found the name, so the parameter exists and can be dereferenced. `info` is the
    // state before the write, which is what the value is judged against.
    const WriteOutcome outcome = WriteValue(*Parameters().Get(info.name), info, request["value"]);
    ApiReply failure;
    if (!outcome.result.IsOK())
        failure = outcome.badValue ? ApiReply::Error(kBadRequest, outcome.result)
                                   : DeviceFailure(kConflict, outcome.result);
    // A refused write may have changed other features too (a device that took part of it).
    RefreshAll();
    // RefreshAll has just stored the feature as it reads after the write, so the client sees the
    // value the device really holds, which may differ from the one sent.
    return outcome.result.IsOK() ? Ok(m_known[info.name.str()]) : failure;
}

ApiReply ServedDevice::Execute(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LxFeatureInfo info;
    const LxResult described = LxFeatureInfo::Describe(Parameters(), name, info);
    if (!described.IsOK())
        return ApiReply::Error(kNotFound, described);
    // The kind is checked before the access state: executing something that is no command is a bad
    // request (400) even when the feature is locked too, while a command that is only locked gives
    // 409.
    auto* command = dynamic_cast<LxGenCommand*>(Parameters().Get(info.name));
    if (!command)
        return ApiReply::Error(
            kBadRequest, Invalid(name + " is a feature of kind " + info.kind.str() + ", not a command"));
    if (!info.notWritableBecause.IsEmpty())
        return ApiReply::Error(kConflict,
                               LxResult(LxResultCode::STATE_ERROR,
                                        name + " cannot be executed: " + info.notWritableBecause.str()));
    m_device.TakeTransferError();
    const LxResult result = command->Execute();
    const ApiReply failure = result.IsOK() ? ApiReply() : DeviceFailure(kConflict, result);
    RefreshAll();
    return result.IsOK() ? Ok(m_known[name]) : failure;
}

// The library saves to a stream on a file, so the settings take a detour through a scratch file
// and are then read into the reply. Failing to make or read that file is the server's own trouble
// and gives 500; a failed save is answered as a device failure.
ApiReply ServedDevice::SaveSettings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ScratchFile file(m_scratch);
    if (file.Path().empty())
        return ApiReply::Error(
            500, LxResult(LxResultCode::CANNOT_OPEN_FILE, "cannot make a file for the settings"));
    LxGenICamLib::Persistence persistence(m_device.GetNodeMap());
    std::list<std::string> problems;
    persistence.SetErrorList(&problems);
    m_device.TakeTransferError();
    LxGenICamLib::FileOutputStream stream(file.Path());
    const QoUtilsLib::Result saved = persistence.Save(&stream, 0);
    if (!saved.IsOK())
        return DeviceFailure(kConflict, FromPersistence(saved, "cannot save the settings: "));
    ApiReply reply;
    if (!ReadWholeFile(file.Path(), reply.body))
        return ApiReply::Error(500,
                               LxResult(LxResultCode::CANNOT_OPEN_FILE, "cannot read the saved settings"));
    reply.contentType = "text/plain; charset=utf-8";
    reply.fileName = "device.settings";
    return reply;
}

ApiReply ServedDevice::LoadSettings(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LxGenICamLib::Persistence persistence(m_device.GetNodeMap());
    std::list<std::string> problems;
    persistence.SetErrorList(&problems);
    m_device.TakeTransferError();
    QoUtilsLib::Result loaded;
    {
        // The stream reports into the same list as the persistence. The inner block ends it before
        // the list is read and the features are walked.
        LxGenICamLib::NumberedFileInputStream stream(path, problems);
        loaded = persistence.Load(&stream);
    }
    RefreshAll();
    Json list = Json::array();
    for (const std::string& problem : problems)
        list.push_back(problem);
    // Success needs both a good result and an empty list. With three problems and an otherwise
    // good load the reply is 400 and begins "3 settings were not restored; the first, ...".
    if (loaded.IsOK() && problems.empty())
        return Ok(JsonText(Json{{"problems", list}}));
    // A load that leaves features as they were has not done its job, as for `load`.
    const LxResult failure = !loaded.IsOK()
                                 ? FromPersistence(loaded, "cannot load the settings: ")
                                 : Invalid(std::to_string(problems.size()) +
                                           (problems.size() == 1 ? " setting was" : " settings were") +
                                           " not restored; the first, " + problems.front());
    // The error is turned back into an object so that the full list can stand beside its usual
    // members, and clients find the error where other failures have it.
    Json json = Json::parse(LxResultToJson(failure).str());
    json["problems"] = list;
    ApiReply reply = Ok(JsonText(json));
    reply.status = kBadRequest;
    return reply;
}

ApiReply ServedDevice::Files() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DeviceFileEntry> files;
    const LxResult listed = ListDeviceFiles(&Parameters(), files);
    return listed.IsOK() ? Ok(FileListJson(files)) : ApiReply::Error(kNotFound, listed);
}

ApiReply ServedDevice::CheckFile(const std::string& name, bool forWriting) {
    const LxResult usable = CheckDeviceFile(&Parameters(), name, forWriting);
    if (usable.IsOK())
        return ApiReply();
    // STATE_ERROR means that the file is there but cannot be used this way now; other failures are
    // answered as a file not found.
    return ApiReply::Error(usable.GetCode() == LxResultCode::STATE_ERROR ? kConflict : kNotFound, usable);
}

// Expects m_mutex held and `local` to be an existing path: the source when writing, the target
// when reading. The file is checked first, and a refusal there returns before anything is opened.
ApiReply ServedDevice::CopyFile(const std::string& name, bool toDevice, const std::string& local) {
    ApiReply checked = CheckFile(name, toDevice);
    if (checked.status != 200)
        return checked;
    m_device.TakeTransferError();
    LxGenFile file;
    LxResult result = file.Open(&Parameters(), name, toDevice ? LxGenOpenModeWrite : LxGenOpenModeRead);
    if (result.IsOK()) {
        result = toDevice ? file.WriteFrom(local) : file.ReadTo(local);
        // Closed even when the copy failed, so the device file is not left open. A failing close
        // spoils a good copy, but it does not replace an earlier error, which is the one that
        // explains more.
        const LxResult closed = file.Close();
        if (result.IsOK())
            result = closed;
    }
    const ApiReply failure = result.IsOK() ? ApiReply() : DeviceFailure(kConflict, result);
    // The file access features moved (the selected file, the operation): the page shows them.
    RefreshAll();
    return failure;
}

ApiReply ServedDevice::ReadFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ScratchFile local(m_scratch);
    if (local.Path().empty())
        return ApiReply::Error(500,
                               LxResult(LxResultCode::CANNOT_OPEN_FILE, "cannot make a file for the copy"));
    ApiReply reply = CopyFile(name, false, local.Path());
    if (reply.status != 200)
        return reply;
    if (!ReadWholeFile(local.Path(), reply.body))
        return ApiReply::Error(500, LxResult(LxResultCode::CANNOT_OPEN_FILE, "cannot read the copy"));
    reply.contentType = "application/octet-stream";
    reply.fileName = name;
    return reply;
}

ApiReply ServedDevice::WriteFile(const std::string& name, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const ApiReply copied = CopyFile(name, true, path);
    if (copied.status != 200)
        return copied;
    std::error_code ignored;
    // The size reported is that of the local file just copied; the overload with an error code
    // does not throw.
    return Ok(JsonText(Json{{"name", name}, {"size", std::filesystem::file_size(path, ignored)}}));
}

// The answer holds only while the lock does, so CopyFile checks the file again before it writes.
// `limit` is left alone when the check fails.
ApiReply ServedDevice::CheckUpload(const std::string& name, uint64_t& limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ApiReply checked = CheckFile(name, true);
    if (checked.status != 200)
        return checked;
    // The file is selected now: the furthest offset a write can start at is what it can hold.
    limit = kMaxUploadBytes;
    // A furthest offset of 4096 lowers the limit to 4096. When the range cannot be read, or ends
    // at 0, the general limit stays.
    int64_t furthest = 0, ignored = 0;
    if (Parameters().GetIntegerRange("FileAccessOffset", ignored, furthest).IsOK() && furthest > 0)
        limit = std::min<uint64_t>(limit, static_cast<uint64_t>(furthest));
    return checked;
}

void ServedDevice::Poll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // What writes made the node map tell was read again after each of them.
    m_changes.Take();
    Parameters().Poll();
    const std::set<std::string> changed = m_changes.Take();
    // With nothing reported, no feature is read, which keeps regular polling cheap. Otherwise only
    // the reported ones are described, not the whole device.
    if (changed.empty())
        return;
    std::vector<LxFeatureInfo> features;
    DescribeNamed(Parameters(), std::vector<LxString>(changed.begin(), changed.end()), features);
    for (const LxFeatureInfo& info : features)
        Notice(info);
}

}  // namespace LxTool
