#pragma once

// A camera as Python sees it: its features as attributes and by key, and the utilities around
// them (settings files, the state stack, device files, change callbacks).

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Device.h"
#include "Feature.h"

namespace LxPython {

class Camera {
public:
    // Opens the source's device and makes a feature object for each of its features; raises
    // the failure of the open.
    static std::unique_ptr<Camera> Open(const LxDeviceSource& source);
    // The camera owns its device: the device closes with it, whatever features are still held
    // (they raise ClosedError from then on).
    ~Camera();

    const std::shared_ptr<Device>& GetDevice() const { return m_device; }
    void Close();

    // The feature object of that name (features of every name, those whose names are taken by
    // the camera's own attributes too), or FeatureNotFoundError.
    pybind11::object Item(pybind11::handle name) const;
    // The feature object for an attribute name, or null (no exception set) when none is there.
    PyObject* AttributeFeature(PyObject* name) const;
    bool Contains(pybind11::handle name) const;
    // The names offered as attributes, for dir().
    pybind11::list AttributeNames() const;
    // Features (not categories) in the array's order, visible at the level and under the
    // category (a name or a path; every feature when None), their values read ahead. The one
    // place where a walk of every feature starts.
    pybind11::list Features(const std::string& visibility, pybind11::handle category) const;
    // The category tree from Root, depth first: (depth, name, is category) for each entry
    // visible at the level; a category met a second time is listed without its members.
    std::vector<std::tuple<int, std::string, bool>> TreeRows(const std::string& visibility) const;

    pybind11::list Save(const std::string& path) const;
    void Load(const std::string& path) const;
    void Poll() const;
    void Invalidate() const;
    pybind11::bytes Description() const;
    pybind11::list Files() const;

    // Raises FeatureNotFoundError for a name with no feature, with the closest names as hints.
    [[noreturn]] void RaiseNotFound(const std::string& name) const;

private:
    std::shared_ptr<Device> m_device;
    pybind11::dict m_features;    // name -> Feature object, every parameter and category
    pybind11::dict m_attributes;  // the same, but for names that the camera's attributes take
    pybind11::list m_parameters;  // names of the parameters, in the array's order
};

// The visibility level of a name ("Beginner" ... "Invisible", any case); InvalidParameterError
// for another.
LxGenVisibility VisibilityLevel(const std::string& name);

// The names of the camera type's own attributes, which features do not shadow.
void SetReservedNames(pybind11::handle cameraType);

// A file on the device, read and written whole.
class DeviceFile {
public:
    DeviceFile(std::shared_ptr<Device> device, std::string name);
    const std::string& Name() const { return m_name; }
    bool IsReadable() const;
    bool IsWritable() const;
    pybind11::bytes Read() const;
    void Write(pybind11::handle data) const;

private:
    std::shared_ptr<Device> m_device;
    std::string m_name;
};

// Values changed for a while (LxGenStateStack): put back, the latest change first, by Restore.
class Temporary {
public:
    explicit Temporary(const Camera& camera, pybind11::object cameraObject);
    ~Temporary();
    // Changes the feature through the stack, remembering its value of before the first change.
    void Set(pybind11::handle name, pybind11::handle value);
    pybind11::object Get(pybind11::handle name) const;
    // Puts the values back; raises SettingsError naming those that did not come back.
    void Restore();

private:
    const Camera& GetCamera() const;

    std::shared_ptr<Device> m_device;
    pybind11::object m_camera;
    std::unique_ptr<LxGenStateStack> m_stack;
    std::vector<std::pair<pybind11::object, pybind11::object>> m_before;  // feature, value
};

}  // namespace LxPython
