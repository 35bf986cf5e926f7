#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "EventHub.h"
#include "FeatureWalk.h"
#include "LxDevices.h"
#include "LxGenICam.h"

namespace LxTool {

// An answer of the browser's JSON interface: its status and body, and for a download the name
// to save it under.
struct ApiReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string fileName;

    // The status with {"error": ..., "code_name": ...} of the result.
    static ApiReply Error(int status, const LxResult& result);
};

// The device behind the feature browser: every operation of the JSON interface on it, one at a
// time. It keeps what it last read of each feature, and after every operation that may change
// the device (a write, a command, settings or a file put back) it reads all features again and
// tells the event hub of each that changed: {"name": ..., "value": ..., "feature": {...}}.
class ServedDevice {
public:
    // Settings and device files pass through files in the scratch folder.
    ServedDevice(LxDevice& device, EventHub& events, std::string scratchFolder);
    ~ServedDevice();
    ServedDevice(const ServedDevice&) = delete;
    ServedDevice& operator=(const ServedDevice&) = delete;

    // Reads every feature once: what later changes are told against.
    void Start();

    // {"name": ..., "kind": ..., "usable": true} or with "error" when the device stopped answering.
    ApiReply Device();
    ApiReply Features(const WalkFilter& filter);
    ApiReply FeaturesNamed(const std::vector<std::string>& names);
    ApiReply Feature(const std::string& name);
    // body: {"value": ...}, typed as the feature's JSON gives it (registers as hexadecimal text).
    ApiReply Write(const std::string& name, const std::string& body);
    ApiReply Execute(const std::string& name);
    // A settings file of the device, as `save` writes it; and one put back, as `load` does.
    ApiReply SaveSettings();
    ApiReply LoadSettings(const std::string& path);
    ApiReply Files();
    ApiReply ReadFile(const std::string& name);
    ApiReply WriteFile(const std::string& name, const std::string& path);
    // Whether the device file can be written, and the most bytes it can hold (at most
    // kMaxUploadBytes); an error reply when it cannot be written.
    ApiReply CheckUpload(const std::string& name, uint64_t& limit);
    // Lets the node map drop the values whose polling time has passed, and reads again the
    // features it tells changed, telling their changes.
    void Poll();

    // Runs an operation that may change features (an acquisition started locks the image
    // format) as a request of its own, then reads every feature again and tells the changes.
    // Status 200 when it succeeded, else its failure as the device's other operations answer
    // theirs (502 when the device could not be reached, 409 otherwise).
    ApiReply Change(const std::function<LxResult(LxDevice&)>& operation);

    // Runs the operation on the device as a request of its own, one at a time with the others
    // (for the routes other faces add).
    template <class Operation>
    auto WithDevice(Operation operation) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return operation(m_device);
    }

    // The most bytes of a settings file or a device file taken from a client.
    static constexpr uint64_t kMaxUploadBytes = LxGenICamLib::FileInputStream::kDefaultMaxSize;

private:
    // The names of the parameters the node map told changed since they were last taken.
    class ChangeSink : public LxGenEventSink {
    public:
        void OnParameterChanged(LxGenParameter* parameter) override;
        std::set<std::string> Take();

    private:
        std::mutex m_mutex;
        std::set<std::string> m_names;
    };

    LxGenParameterArray& Parameters() const { return *m_device.GetParameters(); }
    // Remembers the feature and, when it differs from what was known, publishes it.
    void Notice(const LxFeatureInfo& info);
    void RefreshAll();
    // The reply of an operation that failed on the device: 502 when the device could not be
    // reached, else the status given.
    ApiReply DeviceFailure(int status, const LxResult& result);
    // The file's reply when it is not one of the device's or cannot be used that way; else status 200.
    ApiReply CheckFile(const std::string& name, bool forWriting);
    // Copies the device file into the local file, or the local file into it; status 200 when done.
    ApiReply CopyFile(const std::string& name, bool toDevice, const std::string& local);

    LxDevice& m_device;
    EventHub& m_events;
    const std::string m_scratch;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_known;  // feature name -> its JSON
    ChangeSink m_changes;
    bool m_listening = false;
};

}  // namespace LxTool
