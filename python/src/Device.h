#pragma once

// The device behind a camera object and its features: the opened LxDevice, the one lock that
// lets a single operation at a time reach it, and the change callbacks of Python code.
//
// Every operation on the device runs through Device::Call, which takes the device's lock and
// runs. Where the device's operations may wait (a camera on a network or a serial line), and for
// every operation on files, it lets go of the interpreter lock first, so that other Python
// threads, and other cameras, go on meanwhile, and takes it back before anything Python is
// touched. The devices in memory (the software camera, a description over memory) answer at
// once: they keep it, which halves what a feature's read costs from Python. Changes that the
// operation causes are collected while it runs and handed to the callbacks after it, in the same
// thread, with the interpreter lock held and the device's lock free: a callback may use the
// camera again, and never deadlocks with the node map's lock.

#include <Python.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace LxPython {

class ChangeSink;

class Device : public std::enable_shared_from_this<Device> {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opens the source's device, without the interpreter lock. False with the result on failure.
    LxResult Open(const LxDeviceSource& source);
    // Drops the callbacks, then closes the device; closing a closed device does nothing. Needs the
    // interpreter lock.
    LxResult Close();

    // The device while the operation runs; only valid inside Call.
    LxDevice& Get() { return m_device; }
    LxGenParameterArray& Parameters() { return *m_device.GetParameters(); }
    const std::string& Name() const { return m_name; }
    LxDeviceKind Kind() const { return m_kind; }
    // Whether the device is open; a snapshot, to show (Call checks it under the lock).
    bool IsOpen();

    // Runs operation on the device with the device's lock (and without the interpreter lock when
    // the device may wait), then hands the changes it caused to the callbacks. Raises ClosedError
    // (and does not run the operation) when the device was closed. Needs the interpreter lock.
    template <class Operation>
    auto Call(Operation&& operation) -> decltype(operation()) {
        return Run(m_waits, std::forward<Operation>(operation));
    }
    // The same, always without the interpreter lock: for operations on files, which may wait
    // whatever the device (a FIFO given as a settings file).
    template <class Operation>
    auto CallWaiting(Operation&& operation) -> decltype(operation()) {
        return Run(true, std::forward<Operation>(operation));
    }

    // Calls callback(feature) after each change of the feature of that name; the handle is the
    // callback's identity for Unsubscribe. Needs the interpreter lock.
    void Subscribe(const std::string& name, PyObject* callback);
    // False when that callback was not subscribed to the name (any more).
    bool Unsubscribe(const std::string& name, PyObject* callback);
    // For the camera's garbage collection support: visits / drops the callbacks.
    int VisitCallbacks(visitproc visit, void* arg);
    void ClearCallbacks();

    // Told by a sink, on whichever thread the engine notices the change.
    void Changed(const std::string& name);
    // Hands what the library's own threads changed (a camera's heartbeat noticing control lost)
    // to the callbacks; runs from the interpreter's pending calls. Needs the interpreter lock.
    static int DeliverForeignChanges(void*);

    // The device the current thread runs an operation on, with the changes it causes.
    struct CallScope;

private:
    template <class Operation>
    auto Run(bool release, Operation&& operation) -> decltype(operation());
    // Hands the names to the callbacks, in order, each once. Needs the interpreter lock.
    void Dispatch(std::vector<std::string>& names);
    [[noreturn]] void RaiseClosed();

    LxDevice m_device;
    std::string m_name;
    LxDeviceKind m_kind = LxDeviceKind::None;
    bool m_waits = true;  // whether the device's operations may wait
    std::mutex m_mutex;   // one operation at a time; guards m_open and m_device
    bool m_open = false;

    // Guarded by the interpreter lock.
    std::unordered_map<std::string, std::vector<PyObject*>> m_callbacks;
    std::unordered_map<std::string, std::unique_ptr<ChangeSink>> m_sinks;

    // Changes noticed outside Call (the library's threads), until delivered.
    std::mutex m_foreignMutex;
    std::vector<std::string> m_foreign;
};

struct Device::CallScope {
    explicit CallScope(Device* device);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    Device* device;
    std::vector<std::string> changes;
    CallScope* outer;
};

// Lets go of the interpreter lock for its lifetime.
class WithoutInterpreter {
public:
    WithoutInterpreter() : m_state(PyEval_SaveThread()) {}
    ~WithoutInterpreter() { PyEval_RestoreThread(m_state); }
    WithoutInterpreter(const WithoutInterpreter&) = delete;
    WithoutInterpreter& operator=(const WithoutInterpreter&) = delete;

private:
    PyThreadState* m_state;
};

template <class Operation>
auto Device::Run(bool release, Operation&& operation) -> decltype(operation()) {
    using Result = decltype(operation());
    std::vector<std::string> changes;
    std::optional<Result> result;
    {
        std::optional<WithoutInterpreter> released;
        if (release)
            released.emplace();
        // Nobody waits for the device's lock with the interpreter lock held: the thread that has
        // the device (a long save, a close) may need the interpreter lock to go on.
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            if (!released)
                released.emplace();
            lock.lock();
        }
        if (m_open) {
            CallScope scope(this);
            result.emplace(operation());
            changes.swap(scope.changes);
        }
    }
    if (!result)
        RaiseClosed();
    if (!changes.empty())
        Dispatch(changes);
    return std::move(*result);
}

}  // namespace LxPython
