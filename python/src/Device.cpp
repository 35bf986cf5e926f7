#include "Device.h"

#include <algorithm>
#include <unordered_set>

#include "Errors.h"
#include "Feature.h"

namespace LxPython {

namespace {

thread_local Device::CallScope* t_scope = nullptr;

// Devices with changes from the library's threads, and whether a pending call will deliver them.
std::mutex g_foreignMutex;
std::vector<std::weak_ptr<Device>> g_foreignDevices;
bool g_foreignScheduled = false;

}  // namespace

// Registered on a parameter with callbacks; tells the device of its changes.
class ChangeSink : public LxGenEventSink {
public:
    ChangeSink(Device& device, std::string name) : m_device(device), m_name(std::move(name)) {}
    void OnParameterChanged(LxGenParameter*) override { m_device.Changed(m_name); }

private:
    Device& m_device;
    std::string m_name;
};

Device::CallScope::CallScope(Device* device) : device(device), outer(t_scope) {
    t_scope = this;
}

Device::CallScope::~CallScope() {
    t_scope = outer;
}

Device::Device() = default;

Device::~Device() {
    // Python code closes the camera; this is for one that was dropped without (an open that
    // failed half way, the camera collected). Runs where Python drops its last reference, with
    // the interpreter lock.
    ClearCallbacks();
    if (!m_open)
        return;
    WithoutInterpreter released;
    for (auto& entry : m_sinks) {
        if (LxGenParameter* parameter = Parameters().Get(LxString(entry.first)))
            parameter->UnregisterEventSink(entry.second.get());
    }
    m_sinks.clear();
    m_device.Close();
}

LxResult Device::Open(const LxDeviceSource& source) {
    LxResult result;
    {
        WithoutInterpreter released;
        std::lock_guard<std::mutex> lock(m_mutex);
        result = m_device.Open(source);
        m_open = result.IsOK();
        if (m_open) {
            m_name = m_device.GetName().str();
            m_kind = m_device.GetKind();
            m_waits = m_kind != LxDeviceKind::SoftwareCamera && m_kind != LxDeviceKind::Description;
        }
    }
    return result;
}

LxResult Device::Close() {
    ClearCallbacks();
    LxResult result;
    {
        WithoutInterpreter released;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return result;
        for (auto& entry : m_sinks) {
            if (LxGenParameter* parameter = Parameters().Get(LxString(entry.first)))
                parameter->UnregisterEventSink(entry.second.get());
        }
        m_sinks.clear();
        m_open = false;
        result = m_device.Close();
    }
    return result;
}

bool Device::IsOpen() {
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock())
        return m_open;
    WithoutInterpreter released;
    lock.lock();
    return m_open;
}

void Device::RaiseClosed() {
    RaiseError(LxResult(LxResultCode::STATE_ERROR, "the device is not open"),
               m_name.empty() ? "the camera is closed" : "the camera (" + m_name + ") is closed", "",
               Failure::Closed);
}

void Device::Subscribe(const std::string& name, PyObject* callback) {
    if (!m_sinks.count(name)) {
        auto sink = std::make_unique<ChangeSink>(*this, name);
        const LxResult result = Call([&] {
            LxGenParameter* parameter = Parameters().Get(LxString(name));
            return parameter ? parameter->RegisterEventSink(sink.get())
                             : LxResult(LxResultCode::NOT_FOUND, "no feature named " + name);
        });
        if (!result.IsOK())
            RaiseError(result, "cannot watch " + name + ": " + result.GetDescription().str(), name);
        m_sinks.emplace(name, std::move(sink));
    }
    Py_INCREF(callback);
    m_callbacks[name].push_back(callback);
}

bool Device::Unsubscribe(const std::string& name, PyObject* callback) {
    auto found = m_callbacks.find(name);
    if (found == m_callbacks.end())
        return false;
    auto& callbacks = found->second;
    auto position = std::find(callbacks.begin(), callbacks.end(), callback);
    if (position == callbacks.end())
        return false;
    callbacks.erase(position);
    if (callbacks.empty()) {
        m_callbacks.erase(found);
        auto sink = m_sinks.find(name);
        if (sink != m_sinks.end() && IsOpen()) {
            Call([&] {
                if (LxGenParameter* parameter = Parameters().Get(LxString(name)))
                    parameter->UnregisterEventSink(sink->second.get());
                return true;
            });
            m_sinks.erase(sink);
        }
    }
    Py_DECREF(callback);
    return true;
}

int Device::VisitCallbacks(visitproc visit, void* arg) {
    for (auto& entry : m_callbacks)
        for (PyObject* callback : entry.second)
            Py_VISIT(callback);
    return 0;
}

void Device::ClearCallbacks() {
    // Dropping a callback may run arbitrary code (its finaliser): take the list out first.
    std::unordered_map<std::string, std::vector<PyObject*>> callbacks;
    callbacks.swap(m_callbacks);
    for (auto& entry : callbacks)
        for (PyObject* callback : entry.second)
            Py_DECREF(callback);
}

void Device::Changed(const std::string& name) {
    for (CallScope* scope = t_scope; scope; scope = scope->outer) {
        if (scope->device == this) {
            scope->changes.push_back(name);
            return;
        }
    }
    // A thread of the library (not one of Python's calls) changed the node map: the interpreter
    // lock must not be waited for here, with the node map's lock held. The main thread delivers
    // the change at its next chance.
    {
        std::lock_guard<std::mutex> lock(m_foreignMutex);
        m_foreign.push_back(name);
    }
    std::lock_guard<std::mutex> lock(g_foreignMutex);
    g_foreignDevices.push_back(weak_from_this());
    if (!g_foreignScheduled && Py_AddPendingCall(&Device::DeliverForeignChanges, nullptr) == 0)
        g_foreignScheduled = true;
}

int Device::DeliverForeignChanges(void*) {
    std::vector<std::weak_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(g_foreignMutex);
        devices.swap(g_foreignDevices);
        g_foreignScheduled = false;
    }
    for (const auto& weak : devices) {
        std::shared_ptr<Device> device = weak.lock();
        if (!device)
            continue;
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(device->m_foreignMutex);
            names.swap(device->m_foreign);
        }
        device->Dispatch(names);
    }
    return 0;
}

void Device::Dispatch(std::vector<std::string>& names) {
    // The callbacks may close the camera and drop every reference to it.
    std::shared_ptr<Device> self = shared_from_this();
    std::unordered_set<std::string> told;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    for (const std::string& name : names) {
        if (!told.insert(name).second)
            continue;
        auto found = m_callbacks.find(name);
        if (found == m_callbacks.end())
            continue;
        std::vector<PyObject*> callbacks = found->second;
        for (PyObject* callback : callbacks)
            Py_INCREF(callback);
        PyObject* feature = MakeFeatureObject(self, name);
        for (PyObject* callback : callbacks) {
            PyObject* returned = feature ? PyObject_CallOneArg(callback, feature) : nullptr;
            // A callback that raises is reported (sys.unraisablehook), and the others still run.
            if (!returned)
                PyErr_WriteUnraisable(callback);
            Py_XDECREF(returned);
            Py_DECREF(callback);
        }
        Py_XDECREF(feature);
    }
    PyErr_Restore(type, value, traceback);
}

}  // namespace LxPython
