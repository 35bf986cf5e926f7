#include "Camera.h"

#include <algorithm>
#include <list>
#include <set>
#include <vector>

#include "Errors.h"
#include "ResultConversion.h"
#include "Text.h"

namespace py = pybind11;
using LxGenICamLib::ToLxResult;

namespace LxPython {

namespace {

// The camera type's own attribute names (methods, properties, dunders).
py::set& ReservedNames() {
    static py::set* names = new py::set();  // lives as long as the interpreter
    return *names;
}

std::string NameOf(py::handle name) {
    if (!PyUnicode_Check(name.ptr()))
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   std::string("a feature's name is a str, not ") + Py_TYPE(name.ptr())->tp_name, "",
                   Failure::WrongType);
    return name.cast<std::string>();
}

// Whether the category path ("Root\ImageFormatControl") lies under the category given by name
// or by path.
bool Under(const std::string& path, const std::string& category) {
    if (path == category || path.rfind(category + "\\", 0) == 0)
        return true;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (path.compare(start, end - start, category) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

template <class Texts>
std::string Joined(const Texts& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : "; ") + text;
    return joined;
}

bool Visible(LxGenVisibility visibility, LxGenVisibility level) {
    return visibility == LxGenVisibilityUndefined || visibility <= level;
}

}  // namespace

LxGenVisibility VisibilityLevel(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, LxGenVisibility> kLevels[] = {
        {"beginner", LxGenVisibilityBeginner},
        {"expert", LxGenVisibilityExpert},
        {"guru", LxGenVisibilityGuru},
        {"invisible", LxGenVisibilityInvisible},
    };
    for (const auto& level : kLevels)
        if (lower == level.first)
            return level.second;
    RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
               "unknown visibility '" + name + "': Beginner, Expert, Guru or Invisible", "");
}

void SetReservedNames(py::handle cameraType) {
    ReservedNames() = py::set(py::module_::import("builtins").attr("dir")(cameraType));
}

std::unique_ptr<Camera> Camera::Open(const LxDeviceSource& source) {
    auto camera = std::make_unique<Camera>();
    camera->m_device = std::make_shared<Device>();
    const LxResult result = camera->m_device->Open(source);
    if (!result.IsOK())
        RaiseFailed(result, "", "");
    const std::shared_ptr<Device>& device = camera->m_device;
    std::vector<LxGenParameter*> parameters;
    std::vector<LxGenCategory*> categories;
    device->Call([&] {
        LxGenParameterArray& array = device->Parameters();
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            parameters.push_back(array.Get(i));
        for (uint32_t i = 0; i < array.GetCategoryCount(); ++i)
            categories.push_back(array.GetCategory(i));
        return true;
    });
    const py::set& reserved = ReservedNames();
    const auto add = [&](py::object feature) {
        const py::str name = Text(feature.cast<const Feature&>().Name());
        if (camera->m_features.contains(name))
            return;
        camera->m_features[name] = feature;
        if (!reserved.contains(name))
            camera->m_attributes[name] = feature;
    };
    for (LxGenParameter* parameter : parameters) {
        add(py::cast(Feature(device, parameter)));
        camera->m_parameters.append(Text(parameter->GetName().str()));
    }
    for (LxGenCategory* category : categories)
        add(py::cast(Feature(device, category)));
    return camera;
}

Camera::~Camera() {
    if (m_device)
        m_device->Close();
}

void Camera::Close() {
    const LxResult result = m_device->Close();
    if (!result.IsOK())
        RaiseFailed(result, "closing " + m_device->Name() + " failed", "");
}

PyObject* Camera::AttributeFeature(PyObject* name) const {
    return PyDict_GetItemWithError(m_attributes.ptr(), name);
}

py::object Camera::Item(py::handle name) const {
    const std::string text = NameOf(name);
    PyObject* feature = PyDict_GetItemWithError(m_features.ptr(), name.ptr());
    if (!feature) {
        if (PyErr_Occurred())
            throw py::error_already_set();
        RaiseNotFound(text);
    }
    return py::reinterpret_borrow<py::object>(feature);
}

bool Camera::Contains(py::handle name) const {
    return PyUnicode_Check(name.ptr()) && m_features.contains(name);
}

py::list Camera::AttributeNames() const {
    return py::list(m_attributes.attr("keys")());
}

void Camera::RaiseNotFound(const std::string& name) const {
    std::string message = "the camera has no feature named " + name;
    if (!m_device->IsOpen()) {
        message += " (it is closed)";
    } else {
        py::list close =
            py::module_::import("difflib").attr("get_close_matches")(Text(name), m_features, 3, 0.7);
        if (!close.empty())
            message += "; did you mean " + py::str(", ").attr("join")(close).cast<std::string>() + "?";
    }
    RaiseError(LxResult(LxResultCode::NOT_FOUND, "no feature named " + name), message, name,
               Failure::NotFound);
}

py::list Camera::Features(const std::string& visibility, py::handle category) const {
    const LxGenVisibility level = VisibilityLevel(visibility);
    std::string under;
    if (!category.is_none()) {
        under = NameOf(category);
        const bool known = m_device->Call([&] {
            return m_device->Parameters().GetCategory(LxString(under)) != nullptr ||
                   under.find('\\') != std::string::npos;
        });
        if (!known)
            RaiseError(LxResult(LxResultCode::NOT_FOUND, "no category named " + under),
                       "the camera has no category named " + under, under, Failure::NotFound);
    }
    std::vector<bool> chosen;
    m_device->Call([&] {
        LxGenParameterArray& array = m_device->Parameters();
        chosen.resize(array.GetCount());
        LxStringList names;
        for (uint32_t i = 0; i < array.GetCount(); ++i) {
            LxGenParameter* parameter = array.Get(i);
            LxGenVisibility shown = LxGenVisibilityUndefined;
            parameter->GetVisibility(shown);
            LxString path;
            chosen[i] = Visible(shown, level) &&
                        (under.empty() || (parameter->GetCategory(path).IsOK() && Under(path.str(), under)));
            if (chosen[i])
                names.Add(parameter->GetName());
        }
        // The features listed are about to be read: their access and values are read ahead, in a
        // few stacked reads, and kept where the description lets them be. A read ahead that fails
        // is told by the read of the feature concerned.
        if (names.GetSize() > 0)
            array.Prefetch(names);
        return true;
    });
    py::list features;
    for (size_t i = 0; i < chosen.size() && i < m_parameters.size(); ++i)
        if (chosen[i])
            features.append(m_features[m_parameters[i]]);
    return features;
}

std::vector<std::tuple<int, std::string, bool>> Camera::TreeRows(const std::string& visibility) const {
    const LxGenVisibility level = VisibilityLevel(visibility);
    std::vector<std::tuple<int, std::string, bool>> rows;
    m_device->Call([&] {
        LxGenParameterArray& array = m_device->Parameters();
        // An explicit stack: descriptions may nest categories deeply, or in a loop.
        std::vector<std::pair<std::string, int>> pending{{"Root", 0}};
        std::set<std::string> expanded;
        while (!pending.empty()) {
            const auto [name, depth] = pending.back();
            pending.pop_back();
            LxGenVisibility shown = LxGenVisibilityUndefined;
            if (LxGenCategory* category = array.GetCategory(LxString(name))) {
                category->GetVisibility(shown);
                if (!Visible(shown, level))
                    continue;
                rows.emplace_back(depth, name, true);
                if (!expanded.insert(name).second)
                    continue;
                const LxStringList members = LxFeatureInfo::Of(*category).features;
                for (uint32_t i = members.GetSize(); i-- > 0;)
                    pending.emplace_back(members[i].str(), depth + 1);
            } else if (LxGenParameter* parameter = array.Get(LxString(name))) {
                parameter->GetVisibility(shown);
                if (Visible(shown, level))
                    rows.emplace_back(depth, name, false);
            }
        }
        return true;
    });
    return rows;
}

py::list Camera::Save(const std::string& path) const {
    std::list<std::string> problems;
    const LxResult result = m_device->CallWaiting([&] {
        LxGenICamLib::Persistence persistence(m_device->Get().GetNodeMap());
        persistence.SetErrorList(&problems);
        LxGenICamLib::FileOutputStream stream(path);
        return ToLxResult(persistence.Save(&stream, 0));
    });
    if (!result.IsOK())
        RaiseFailed(result, "cannot save the settings to " + path, "");
    py::list left;
    for (const std::string& problem : problems)
        left.append(Text(problem));
    return left;
}

void Camera::Load(const std::string& path) const {
    std::list<std::string> problems;
    const LxResult result = m_device->CallWaiting([&] {
        LxGenICamLib::Persistence persistence(m_device->Get().GetNodeMap());
        persistence.SetErrorList(&problems);
        LxGenICamLib::NumberedFileInputStream stream(path, problems);
        return ToLxResult(persistence.Load(&stream));
    });
    if (!result.IsOK())
        RaiseFailed(result, "cannot load the settings of " + path, "");
    if (problems.empty())
        return;
    // A load that leaves features as they were has not done its job.
    RaiseSettingsError(std::to_string(problems.size()) + (problems.size() == 1 ? " setting" : " settings") +
                           " of " + path + " not restored: " + Joined(problems),
                       std::vector<std::string>(problems.begin(), problems.end()));
}

void Camera::Poll() const {
    const LxResult result = m_device->Call([&] { return m_device->Parameters().Poll(); });
    if (!result.IsOK())
        RaiseFailed(result, "cannot poll the camera", "");
}

void Camera::Invalidate() const {
    const LxResult result = m_device->Call([&] { return m_device->Parameters().InvalidateCache(); });
    if (!result.IsOK())
        RaiseFailed(result, "cannot drop the camera's kept values", "");
}

py::bytes Camera::Description() const {
    std::vector<uint8_t> bytes;
    const LxResult result = m_device->CallWaiting([&] { return m_device->Get().GetDescription(bytes); });
    if (!result.IsOK())
        RaiseFailed(result, "cannot retrieve the description", "");
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

py::list Camera::Files() const {
    LxStringList names;
    const bool supported = m_device->Call([&] {
        LxGenParameterArray* array = &m_device->Parameters();
        LxGenFile::GetFiles(array, names);
        return LxGenFile::IsSupported(array);
    });
    if (!supported)
        RaiseError(LxResult(LxResultCode::NOT_SUPPORTED), "the camera has no file access", "");
    py::list files;
    for (const LxString& name : names)
        files.append(Text(name.str()));
    return files;
}

DeviceFile::DeviceFile(std::shared_ptr<Device> device, std::string name)
    : m_device(std::move(device)), m_name(std::move(name)) {}

bool DeviceFile::IsReadable() const {
    return m_device->Call([&] { return LxGenFile::IsReadable(&m_device->Parameters(), LxString(m_name)); });
}

bool DeviceFile::IsWritable() const {
    return m_device->Call([&] { return LxGenFile::IsWritable(&m_device->Parameters(), LxString(m_name)); });
}

py::bytes DeviceFile::Read() const {
    // The largest file read into memory; a device that never ends its file is not read forever.
    constexpr int64_t kMaxFileSize = 256 * 1024 * 1024;
    std::string content;
    const LxResult result = m_device->Call([&] {
        LxGenFile file;
        LxResult outcome = file.Open(&m_device->Parameters(), LxString(m_name), LxGenOpenModeRead);
        if (!outcome.IsOK())
            return outcome;
        std::vector<char> block(64 * 1024);
        int64_t count = 0;
        do {
            outcome = file.Read(block.data(), static_cast<int64_t>(block.size()), count);
            if (outcome.IsOK())
                content.append(block.data(), static_cast<size_t>(count));
            if (content.size() > static_cast<size_t>(kMaxFileSize))
                outcome = LxResult(LxResultCode::GENERIC_ERROR, "the file is longer than 256 MB");
        } while (outcome.IsOK() && count > 0);
        const LxResult closed = file.Close();
        return outcome.IsOK() ? closed : outcome;
    });
    if (!result.IsOK())
        RaiseFailed(result, "cannot read the device file " + m_name, "");
    return py::bytes(content);
}

void DeviceFile::Write(py::handle data) const {
    if (!PyObject_CheckBuffer(data.ptr()))
        RaiseError(
            LxResult(LxResultCode::INVALID_PARAMETER),
            std::string("a device file takes bytes (or another buffer), not ") + Py_TYPE(data.ptr())->tp_name,
            "", Failure::WrongType);
    Py_buffer view;
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0)
        throw py::error_already_set();
    std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> held(&view, PyBuffer_Release);
    const LxResult result = m_device->Call([&] {
        LxGenFile file;
        LxResult outcome = file.Open(&m_device->Parameters(), LxString(m_name), LxGenOpenModeWrite);
        if (!outcome.IsOK())
            return outcome;
        int64_t count = 0;
        outcome = file.Write(view.buf, static_cast<int64_t>(view.len), count);
        if (outcome.IsOK() && count < static_cast<int64_t>(view.len))
            outcome =
                LxResult(LxResultCode::WRITE_INCOMPLETE, "the device took " + std::to_string(count) + " of " +
                                                             std::to_string(view.len) + " bytes");
        const LxResult closed = file.Close();
        return outcome.IsOK() ? closed : outcome;
    });
    if (!result.IsOK())
        RaiseFailed(result, "cannot write the device file " + m_name, "");
}

Temporary::Temporary(const Camera& camera, py::object cameraObject)
    : m_device(camera.GetDevice()), m_camera(std::move(cameraObject)) {
    m_device->Call([&] {
        m_stack.reset(new LxGenStateStack(&m_device->Parameters()));
        return true;
    });
}

Temporary::~Temporary() {
    if (!m_stack)
        return;
    try {
        Restore();
    } catch (py::error_already_set& error) {
        // Dropped without being restored (no with statement): the failure is still told.
        error.discard_as_unraisable(m_camera);
    }
}

const Camera& Temporary::GetCamera() const {
    return m_camera.cast<const Camera&>();
}

void Temporary::Set(py::handle name, py::handle value) {
    if (!m_stack)
        RaiseError(LxResult(LxResultCode::STATE_ERROR),
                   "the values were put back already: start another temporary()", "");
    py::object feature = GetCamera().Item(name);
    const Feature& typed = feature.cast<const Feature&>();
    const bool seen = std::any_of(m_before.begin(), m_before.end(),
                                  [&](const auto& entry) { return entry.first.is(feature); });
    if (!seen && typed.HasValue())
        m_before.emplace_back(feature, typed.Read());
    typed.Write(value, m_stack.get());
}

py::object Temporary::Get(py::handle name) const {
    return GetCamera().Item(name).cast<const Feature&>().Read();
}

void Temporary::Restore() {
    if (!m_stack)
        return;
    try {
        m_device->Call([&] {
            m_stack.reset();
            return true;
        });
    } catch (py::error_already_set&) {
        // The camera was closed: its parameters are gone, so is what the stack would put back.
        m_stack.release();
        throw;
    }
    // The stack cannot tell of a value that did not go back: look.
    std::vector<std::string> missed;
    for (const auto& [feature, before] : m_before) {
        const Feature& typed = feature.cast<const Feature&>();
        std::string now;
        try {
            py::object value = typed.Read();
            if (value.equal(before))
                continue;
            now = py::repr(value).cast<std::string>();
        } catch (py::error_already_set& error) {
            now = "unreadable: " + std::string(py::str(error.value()));
        }
        missed.push_back(typed.Name() + " (" + now + ", was " + py::repr(before).cast<std::string>() + ")");
    }
    m_before.clear();
    if (missed.empty())
        return;
    RaiseSettingsError("not put back: " + Joined(missed), missed);
}

}  // namespace LxPython
