// lxgenicam._lxgenicam: the extension under the lxgenicam package (lxgenicam/__init__.py gives
// the module its interface: open, discover and the exceptions).

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdlib>

#include "Camera.h"
#include "Errors.h"
#include "Feature.h"
#include "LxGev.h"
#include "Stream.h"
#include "QoUtilsLib/Logger.h"
#include "Text.h"

namespace py = pybind11;
using namespace LxPython;

namespace {

// The C++ object inside one of the module's Python objects; null while it has none.
template <class T>
T* Unwrap(PyObject* object) {
    // Reads pybind11's own instance record instead of going through a cast. The null type given to
    // get_value_and_holder means that the first value is taken with no type check, so the caller
    // must already know that the object is a T.
    auto* instance = reinterpret_cast<py::detail::instance*>(object);
    // A Python object can exist before its C++ one does: Camera.__new__(Camera) makes such an
    // instance, since no constructor has run. Its holder flag is still unset, and the value
    // pointer must not be used.
    if (instance->simple_layout && !instance->simple_holder_constructed)
        return nullptr;
    return static_cast<T*>(instance->get_value_and_holder(nullptr, false).value_ptr());
}

// Runs body, turning a C++ exception into a Python one; gives fallback then.
template <class Body, class Fallback>
auto Guarded(Body&& body, Fallback fallback) -> decltype(body()) {
    // The type slots below are called straight from Python's C code, where pybind11 does not
    // translate exceptions and a C++ exception must not escape. Both special cases derive from
    // std::exception, so they have to be caught before it or their Python type would be lost.
    try {
        return body();
    } catch (py::error_already_set& error) {
        // The exception object carries a Python error that was taken off the interpreter; this
        // makes it the pending error again, with its type and traceback.
        error.restore();
    } catch (const py::builtin_exception& error) {
        // Covers pybind11's own exceptions, such as py::type_error, each of which knows the Python
        // type it stands for.
        error.set_error();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    // The fallback is what the slot's contract uses for failure, null for a getter and -1 for a
    // setter; Python then looks at the exception set above.
    return fallback;
}

// cam.Width: the value of a feature (a command or a category: the feature itself, which a
// command's call executes), else the camera's own attributes; FeatureNotFoundError otherwise.
PyObject* CameraGetAttr(PyObject* self, PyObject* name) {
    Camera* camera = Unwrap<Camera>(self);
    if (camera) {
        // Features are asked for before the ordinary attributes. The pointer is treated as
        // borrowed: the path that reads a value never releases it, and the path that returns the
        // object takes a reference of its own.
        if (PyObject* object = camera->AttributeFeature(name)) {
            Feature* feature = Unwrap<Feature>(object);
            if (!feature->HasValue()) {
                // The caller of a getattr slot owns what it receives, so the object needs a new
                // reference before it is handed out.
                Py_INCREF(object);
                return object;
            }
            // release() gives the reference up to the caller. Without it the temporary py::object
            // would drop its reference on return and could leave a dangling pointer.
            return Guarded([&] { return feature->Read().release().ptr(); }, static_cast<PyObject*>(nullptr));
        }
        // Null from AttributeFeature has two meanings: no such feature, or a lookup that failed
        // with an exception pending. Just the first may go on to the ordinary attributes.
        if (PyErr_Occurred())
            return nullptr;
    }
    // Finds the methods and properties of the class, such as cam.close. An error other than
    // AttributeError, raised inside a property for example, goes to the caller unchanged.
    PyObject* found = PyObject_GenericGetAttr(self, name);
    if (found || !camera || !PyErr_ExceptionMatches(PyExc_AttributeError))
        return found;
    // A missing name that could be a feature's is a feature the camera lacks; private names and
    // special methods (looked up by Python's machinery) stay plain AttributeErrors.
    if (PyUnicode_Check(name) && PyUnicode_GetLength(name) > 0 && PyUnicode_READ_CHAR(name, 0) != '_') {
        // The AttributeError is dropped so that the call below starts with no error pending and
        // its own exception takes the place of the old one.
        PyErr_Clear();
        Guarded(
            [&] {
                // The 0 just gives Guarded a return type, and its result is discarded. What
                // matters is the exception that RaiseNotFound leaves pending for the null returned
                // below.
                camera->RaiseNotFound(py::reinterpret_borrow<py::str>(name).cast<std::string>());
                return 0;
            },
            0);
    }
    // An exception is pending here in either case: the one for the missing feature, or the
    // original AttributeError when the name is empty or begins with an underscore, like
    // _repr_html_.
    return nullptr;
}

// cam.Width = 640 writes the feature; setting a name that is neither a feature nor one of the
// camera's attributes is refused, so that a misspelt feature does not pass silently.
int CameraSetAttr(PyObject* self, PyObject* name, PyObject* value) {
    // The slot serves both assignment and deletion. It returns 0 on success and -1 with an
    // exception set on failure.
    Camera* camera = Unwrap<Camera>(self);
    if (camera) {
        if (PyObject* object = camera->AttributeFeature(name)) {
            // Python signals "del cam.Width" by a null value, which must be caught before Write
            // would receive it.
            if (!value) {
                PyErr_Format(PyExc_AttributeError, "the feature %U cannot be deleted", name);
                return -1;
            }
            return Guarded(
                [&] {
                    // No state stack is passed, so the new value stays; putting values back is
                    // what cam.temporary() is for.
                    Unwrap<Feature>(object)->Write(value);
                    return 0;
                },
                -1);
        }
        // As in CameraGetAttr, a null feature with an exception pending is a failed lookup, not a
        // missing name.
        if (PyErr_Occurred())
            return -1;
        // The name is looked up on the type, because asking the instance would run CameraGetAttr,
        // which may read a feature. For "cam.Widht = 640" there is neither a feature nor a class
        // attribute, so it raises instead of creating an attribute.
        if (PyUnicode_Check(name) && !PyObject_HasAttr(reinterpret_cast<PyObject*>(Py_TYPE(self)), name))
            return Guarded(
                [&] {
                    camera->RaiseNotFound(py::reinterpret_borrow<py::str>(name).cast<std::string>());
                    return 0;
                },
                -1);
    }
    // Reached for names the class does have, and for an object with no camera inside. Assigning to
    // a property without a setter, such as cam.is_open, fails here with Python's usual
    // AttributeError.
    return PyObject_GenericSetAttr(self, name, value);
}

// feature.value, a descriptor of the type's own: it costs less than a property's call.
PyObject* FeatureGetValue(PyObject* self, void*) {
    // Commands and categories are not singled out as they are in CameraGetAttr: for them Read
    // raises WrongTypeError, which Guarded passes on.
    const Feature* feature = Unwrap<Feature>(self);
    return Guarded([&] { return feature->Read().release().ptr(); }, static_cast<PyObject*>(nullptr));
}

int FeatureSetValue(PyObject* self, PyObject* value, void*) {
    // As with any Python setter slot, null means "del feature.value".
    if (!value) {
        PyErr_SetString(PyExc_AttributeError, "a feature's value cannot be deleted");
        return -1;
    }
    const Feature* feature = Unwrap<Feature>(self);
    return Guarded(
        [&] {
            feature->Write(value);
            return 0;
        },
        -1);
}

// Python's descriptors keep pointers into this table, so it has to live as long as the type does
// and cannot be a local. The entry of nulls marks its end.
PyGetSetDef g_featureValue[] = {
    {"value", FeatureGetValue, FeatureSetValue,
     "The value: int, float, str (an entry's symbol), bool, bytes (a register)", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The object leaves the collector's list first, since a collection that started during the
// teardown would otherwise traverse a camera already partly destroyed.
void CameraDealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    py::detail::pybind11_object_dealloc(self);
}

// A callback given to on_change often refers to the camera itself, for example a lambda that uses
// cam. Reporting the device's callbacks here lets the collector see that cycle. The type is
// visited too, because an instance of a heap type holds a reference to it.
int CameraTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Camera* camera = Unwrap<Camera>(self);
    return camera && camera->GetDevice() ? camera->GetDevice()->VisitCallbacks(visit, arg) : 0;
}

// The collector calls this on a camera in an unreachable cycle. Dropping the callbacks cuts the
// cycle, after which ordinary reference counting can free the objects.
int CameraClear(PyObject* self) {
    Camera* camera = Unwrap<Camera>(self);
    if (camera && camera->GetDevice())
        camera->GetDevice()->ClearCallbacks();
    return 0;
}

// os.fspath of a path argument, as text.
std::string PathOf(py::handle path) {
    // Accepts str, bytes and os.PathLike, so pathlib.Path("a.xml") gives "a.xml". PyOS_FSPath
    // returns a new reference, hence the steal, and null with a TypeError set for anything else.
    py::object text = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!text)
        throw py::error_already_set();
    return text.cast<std::string>();  // str as UTF-8, bytes as they are
}

LxGevAccess AccessOf(const std::string& access) {
    // The comparison is exact: "Control" or an empty text matches none of the three names and
    // raises INVALID_PARAMETER.
    if (access == "control")
        return LxGevAccess::Control;
    if (access == "exclusive")
        return LxGevAccess::Exclusive;
    if (access == "monitor")
        return LxGevAccess::Monitor;
    RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
               "unknown access '" + access + "': control, exclusive or monitor", "");
}

// The callbacks of one feature: removed again by remove().
class Subscription {
public:
    // Destroying a Subscription does not unsubscribe, so a script may ignore what on_change
    // returns and still be called back. Remove is what ends it.
    Subscription(std::weak_ptr<Device> device, std::string name, py::object callback)
        : m_device(std::move(device)), m_name(std::move(name)), m_callback(std::move(callback)) {}
    bool Remove() {
        std::shared_ptr<Device> device = m_device.lock();
        // Emptied before the call, so a second Remove finds no device and gives false, and
        // IsActive turns false at once. The local shared_ptr keeps the device alive until
        // Unsubscribe has returned.
        m_device.reset();
        return device && device->Unsubscribe(m_name, m_callback.ptr());
    }
    // False after Remove, and also once the last shared owner of the device is gone.
    bool IsActive() const { return !m_device.expired(); }
    const std::string& Name() const { return m_name; }

private:
    // Weak, so that a Subscription kept by a script does not keep the device alive.
    std::weak_ptr<Device> m_device;
    std::string m_name;
    // Unsubscribe is given this object's address. Holding a reference guarantees that the address
    // still belongs to the same callback and has not been reused for another object.
    py::object m_callback;
};

// Bridges two conventions: MakeFeatureObject reports failure as null with a Python exception set,
// while code bound by pybind11 reports it by throwing. The object is a new reference, so it is
// stolen, not borrowed.
py::object FeatureObject(const std::shared_ptr<Device>& device, const std::string& name) {
    PyObject* feature = MakeFeatureObject(device, name);
    if (!feature)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(feature);
}

py::list EntriesAvailable(const LxFeatureInfo& info) {
    // Keeps the library's order. With Mono8 available and Mono12 not, the list is ["Mono8"]; it is
    // empty when no entry is available.
    py::list entries;
    for (const LxFeatureEntry& entry : info.entries)
        if (entry.available)
            entries.append(Text(entry.name.str()));
    return entries;
}

py::object NumberOf(const LxFeatureValue& value) {
    // Integers stay Python ints, so large limits lose no precision by passing through a float. A
    // value of neither kind becomes None, which is how min, max and inc say that there is none.
    if (value.kind == LxFeatureValue::Integer)
        return py::int_(value.integer);
    if (value.kind == LxFeatureValue::Float)
        return py::float_(value.floating);
    return py::none();
}

py::object OpenCamera(const LxDeviceSource& source) {
    // All five _open_ functions of the module end here. An exception from Camera::Open passes
    // through to pybind11, which turns it into a Python one.
    return py::cast(Camera::Open(source));
}

}  // namespace

PYBIND11_MODULE(_lxgenicam, module) {
    module.doc() = "The extension under the lxgenicam package; use the package.";
    InitErrors();
    // Failures come to Python as exceptions; the library's log lines appear only when asked for.
    if (!std::getenv("LXGENICAM_LOG_LEVEL"))
        QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_ERROR + 1);

    // The value descriptor is put in during the type's setup because Python builds descriptors
    // from tp_getset when it readies the type, right after. Properties that call Info() ask the
    // library on each access, so min and max read one after the other may reflect different
    // moments.
    py::class_<Feature>(module, "Feature", "One feature of a camera: cam[\"Width\"].",
                        py::custom_type_setup(
                            [](PyHeapTypeObject* heapType) { heapType->ht_type.tp_getset = g_featureValue; }))
        .def_property_readonly("name", &Feature::Name)
        .def_property_readonly("kind", &Feature::KindName,
                               "integer, float, enumeration, boolean, command, string, register or category")
        .def_property_readonly("access", [](const Feature& feature) { return feature.Info().access.str(); })
        .def_property_readonly("min", [](const Feature& feature) { return NumberOf(feature.Info().min); })
        .def_property_readonly("max", [](const Feature& feature) { return NumberOf(feature.Info().max); })
        .def_property_readonly("inc", [](const Feature& feature) { return NumberOf(feature.Info().inc); })
        .def_property_readonly("unit", [](const Feature& feature) { return Text(feature.Info().unit.str()); })
        .def_property_readonly(
            "representation",
            [](const Feature& feature) { return Text(feature.Info().representation.str()); })
        .def_property_readonly("display_name",
                               [](const Feature& feature) { return Text(feature.Info().displayName.str()); })
        .def_property_readonly("tooltip",
                               [](const Feature& feature) { return Text(feature.Info().toolTip.str()); })
        .def_property_readonly("description",
                               [](const Feature& feature) { return Text(feature.Info().description.str()); })
        .def_property_readonly("visibility",
                               [](const Feature& feature) { return Text(feature.Info().visibility.str()); })
        .def_property_readonly("category",
                               [](const Feature& feature) { return Text(feature.Info().category.str()); })
        .def_property_readonly(
            "entries",
            [](const Feature& feature) -> py::object {
                // The kind is checked first, so other kinds answer without a query to the library.
                // None therefore means "not an enumeration", while an empty list means one with no
                // entry available now.
                if (feature.Kind() != FeatureKind::Enumeration)
                    return py::none();
                return EntriesAvailable(feature.Info());
            },
            "The symbols of an enumeration that are available now; None for other kinds")
        .def_property_readonly(
            "features",
            [](const Feature& feature) -> py::object {
                if (feature.Kind() != FeatureKind::Category)
                    return py::none();
                // Each member becomes a Feature object sharing this device. If one cannot be made,
                // FeatureObject throws and the whole property fails instead of giving a partial
                // list.
                py::list members;
                for (const LxString& name : feature.Members())
                    members.append(FeatureObject(feature.GetDevice(), name.str()));
                return members;
            },
            "The features (and categories) of a category, in its order; None for other kinds")
        .def_property_readonly("is_readable", &Feature::IsReadable)
        .def_property_readonly("is_writable", &Feature::IsWritable)
        .def_property_readonly(
            "not_writable_because",
            [](const Feature& feature) { return Text(feature.Info().notWritableBecause.str()); },
            "Why the feature cannot be written now (\"read-only\", \"locked by TLParamsLocked\" ...); \"\" "
            "when it can")
        .def("is_done", &Feature::IsDone, "Whether a command has completed")
        .def("execute", &Feature::Execute, "Executes a command")
        .def("__call__", &Feature::Execute, "Executes a command")
        .def(
            "info",
            [](const Feature& feature) {
                // The library's JSON text is parsed back, so the caller gets plain Python objects
                // and not a string.
                return py::module_::import("json").attr("loads")(Text(feature.Info().ToJson().str()));
            },
            "Everything the library says of the feature, as the tool's --json gives it")
        .def("__repr__", &Feature::Repr);

    // No constructor is bound, so scripts get a DeviceFile from cam.file(), which first checks
    // that the name exists.
    py::class_<DeviceFile>(module, "DeviceFile", "A file stored on the device: cam.file(\"UserData\").")
        .def_property_readonly("name", &DeviceFile::Name)
        .def_property_readonly("is_readable", &DeviceFile::IsReadable)
        .def_property_readonly("is_writable", &DeviceFile::IsWritable)
        .def("read", &DeviceFile::Read, "The whole file")
        .def("write", &DeviceFile::Write, py::arg("data"), "Replaces the file with the bytes")
        .def("__repr__", [](const DeviceFile& file) { return Text("<DeviceFile " + file.Name() + ">"); });

    // Python calls __getattr__ just for names that normal lookup misses, so t.restore still finds
    // the method, but it calls __setattr__ for every assignment. An assignment to t.restore would
    // therefore reach Set as a feature name.
    py::class_<Temporary>(module, "Temporary", "Values changed for a while: with cam.temporary() as t.")
        .def("__setattr__", &Temporary::Set)
        .def("__getattr__", &Temporary::Get)
        .def("__setitem__", &Temporary::Set)
        .def("__getitem__", &Temporary::Get)
        .def("restore", &Temporary::Restore, "Puts the values back, the latest change first")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Temporary& temporary, py::args) {
            // Runs whether the block ended normally or by an exception. Returning false lets that
            // exception continue to the caller.
            temporary.Restore();
            return false;
        });

    py::class_<Subscription>(module, "Subscription", "A callback of cam.on_change; remove() ends it.")
        .def("remove", &Subscription::Remove, "Ends the callback; False when it had ended")
        .def_property_readonly("active", &Subscription::IsActive)
        .def_property_readonly("name", &Subscription::Name);

    py::class_<Frame>(module, "Frame", "A frame of a camera's stream: cam.grab(), cam.stream().")
        .def_property_readonly(
            "array", &Frame::Array,
            "The pixels as a numpy array over the frame's buffer, without a copy: (height, "
            "width) of uint8 or uint16 for grey and Bayer images, (height, width, 3) for "
            "RGB8 and BGR8; the payload's bytes for other formats")
        .def_property_readonly("width", [](const Frame& frame) { return frame.Get().width; })
        .def_property_readonly("height", [](const Frame& frame) { return frame.Get().height; })
        .def_property_readonly(
            "pixel_format", [](const Frame& frame) { return Text(frame.Get().PixelFormatName().str()); },
            "The PFNC name: Mono8, RGB8 ...")
        .def_property_readonly(
            "frame_id", [](const Frame& frame) { return frame.Get().frameId; },
            "The camera's count of frames")
        .def_property_readonly(
            "timestamp", [](const Frame& frame) { return frame.Get().timestamp; },
            "The camera's clock when the frame was taken, in its ticks")
        .def_property_readonly(
            "complete", [](const Frame& frame) { return frame.Get().IsComplete(); },
            "Whether every byte came; the missing ones read 0")
        .def_property_readonly("missing", &Frame::Missing,
                               "(offset, size) in bytes of each part of the payload that never came")
        .def_property_readonly(
            "size", [](const Frame& frame) { return frame.Get().Size(); }, "Bytes of the payload")
        .def(
            "save", [](const Frame& frame, py::handle path) { return frame.Save(PathOf(path)); },
            py::arg("path"),
            "Writes the frame as the tool's grab does, the format by the extension (.png, .pgm, .ppm, .raw); "
            "gives the name written")
        .def("__repr__", &Frame::Repr);

    // The object is its own iterator: a for loop gets the same Stream from __iter__ and calls Next
    // for each frame, so two loops over one stream share its frames and do not start again.
    py::class_<Stream>(module, "Stream",
                       "A camera's acquisition, running: an iterator of frames and a context manager.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Stream::Next)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__",
             [](Stream& stream, py::args) {
                 // Leaving the with block closes the stream even after an error in it, and false
                 // keeps that error going.
                 stream.Close();
                 return false;
             })
        .def("close", &Stream::Close, "Stops the acquisition and closes the stream")
        .def_property_readonly("is_open", &Stream::IsOpen)
        .def_property_readonly("timeout", &Stream::Timeout, "Seconds each frame is waited for")
        .def("statistics", &Stream::Statistics,
             "What the stream counted: frames complete, incomplete, lost; packets; rates");

    // These slots have to be set before Python readies the type. The GC flag needs the traverse
    // function, and the dealloc that untracks goes with it. With tp_getattro replaced, every
    // access on a camera, even to a method such as cam.grab, goes through CameraGetAttr.
    py::class_<Camera> camera(module, "Camera", py::custom_type_setup([](PyHeapTypeObject* heapType) {
                                  PyTypeObject* type = &heapType->ht_type;
                                  type->tp_flags |= Py_TPFLAGS_HAVE_GC;
                                  type->tp_traverse = CameraTraverse;
                                  type->tp_clear = CameraClear;
                                  type->tp_dealloc = CameraDealloc;
                                  type->tp_getattro = CameraGetAttr;
                                  type->tp_setattro = CameraSetAttr;
                              }));
    camera.doc() = "An open camera: features as attributes (cam.Width) and by key (cam[\"Width\"]).";
    camera.def("close", &Camera::Close, "Closes the device; the camera cannot be used after")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__",
             [](Camera& camera, py::args) {
                 camera.Close();
                 return false;
             })
        .def_property_readonly("is_open", [](const Camera& camera) { return camera.GetDevice()->IsOpen(); })
        .def_property_readonly(
            "name", [](const Camera& camera) { return Text(camera.GetDevice()->Name()); },
            "What the device is: \"software camera\", \"GigE Vision device 192.168.1.20\" ...")
        .def_property_readonly(
            "kind", [](const Camera& camera) { return LxDeviceKindName(camera.GetDevice()->Kind()); },
            "software, description, gigevision, cameralink or gentl")
        .def("__getitem__", &Camera::Item)
        .def("__setitem__", [](const Camera& camera, py::handle name,
                               py::handle value) { camera.Item(name).cast<const Feature&>().Write(value); })
        .def("__contains__", &Camera::Contains)
        .def("__dir__",
             [](py::object self) {
                 // Asks dir() of the class, since dir() of the instance would call this function
                 // again without end. The feature names are then added; Python's dir() sorts the
                 // result.
                 py::list names = py::module_::import("builtins").attr("dir")(py::type::handle_of(self));
                 for (py::handle name : self.cast<const Camera&>().AttributeNames())
                     names.append(name);
                 return names;
             })
        .def("features", &Camera::Features, py::arg("visibility") = "Beginner",
             py::arg("category") = py::none(),
             "The features visible at that level (Beginner, Expert, Guru, Invisible), under the category")
        .def(
            "tree",
            [](py::object self, const std::string& visibility) {
                // The Python module is imported at the call and not when the extension loads, so
                // loading the extension does not depend on the package that wraps it.
                return py::module_::import("lxgenicam._tree")
                    .attr("build")(self, self.cast<const Camera&>().TreeRows(visibility));
            },
            py::arg("visibility") = "Beginner", "The categories from Root, with their features")
        .def(
            "save", [](const Camera& camera, py::handle path) { return camera.Save(PathOf(path)); },
            py::arg("path"),
            "Saves the settings to a file (the tool's format); the features left out, and why")
        .def(
            "load", [](const Camera& camera, py::handle path) { camera.Load(PathOf(path)); }, py::arg("path"),
            "Puts the settings of a file back")
        .def(
            "temporary",
            [](py::object self) { return std::make_unique<Temporary>(self.cast<const Camera&>(), self); },
            "Values changed for a while, put back in reverse order at the end of the with block")
        .def("files", &Camera::Files, "The names of the files on the device")
        .def(
            "file",
            [](const Camera& camera, const std::string& name) {
                // The name is checked against the device's list, so a wrong one fails here with
                // the choices shown. Asking for "Foo" where just "UserData" exists gives "the
                // camera has no file named Foo (its files: UserData)".
                py::list files = camera.Files();
                if (!files.contains(Text(name)))
                    RaiseError(LxResult(LxResultCode::NOT_FOUND, "no file named " + name),
                               "the camera has no file named " + name + " (its files: " +
                                   py::str(", ").attr("join")(files).cast<std::string>() + ")",
                               "");
                return DeviceFile(camera.GetDevice(), name);
            },
            py::arg("name"), "A file on the device")
        .def("poll", &Camera::Poll, "Lets the features that the camera polls be read anew")
        .def("invalidate", &Camera::Invalidate,
             "Drops every value kept, so that the next reads go to the device")
        .def(
            "on_change",
            [](const Camera& camera, py::handle name, py::object callback) {
                // The name is taken from the feature found and not from the argument. The same
                // text goes to Subscribe and to the Subscription, so Remove later unsubscribes
                // under the name that was registered.
                const std::string text = camera.Item(name).cast<const Feature&>().Name();
                if (!PyCallable_Check(callback.ptr()))
                    RaiseError(
                        LxResult(LxResultCode::INVALID_PARAMETER),
                        std::string("the callback must be callable, not ") + Py_TYPE(callback.ptr())->tp_name,
                        text, Failure::WrongType);
                // Subscribing comes before the handle is built: if it throws, no Subscription
                // exists that claims to be active.
                camera.GetDevice()->Subscribe(text, callback.ptr());
                return Subscription(camera.GetDevice(), text, callback);
            },
            py::arg("name"), py::arg("callback"),
            "Calls callback(feature) after each change of the feature, in the thread that changed it")
        .def("xml", &Camera::Description, "The description, exactly as the device gives it")
        .def(
            "grab",
            [](const Camera& camera, int64_t n, py::handle timeout) {
                // The timeout applies to each frame and not to the whole call, so n=10 with 5.0
                // may wait close to 50 seconds in all.
                return GrabFrames(camera.GetDevice(), n, TimeoutSeconds(timeout));
            },
            py::arg("n") = 1, py::arg("timeout") = 5.0,
            "A list of n frames of the camera's stream, each waited for up to timeout seconds")
        .def(
            "stream",
            [](const Camera& camera, py::handle timeout, uint32_t buffers) {
                // Python owns the Stream through the unique_ptr. A negative buffers argument is
                // refused with a TypeError by pybind11's conversion to uint32_t.
                return std::make_unique<Stream>(camera.GetDevice(), buffers, TimeoutSeconds(timeout));
            },
            py::arg("timeout") = 5.0, py::arg("buffers") = 8,
            "The camera's acquisition, started: iterate over it for frames; it stops at the end of a with "
            "block")
        .def("__repr__", [](const Camera& camera) {
            // Works on a closed camera too, as the Device object outlives the closing: the text is
            // then "<Camera software camera, closed>", for example.
            const std::shared_ptr<Device>& device = camera.GetDevice();
            return Text("<Camera " + device->Name() + (device->IsOpen() ? "" : ", closed") + ">");
        });
    // Called after the last def, so the class passed in already has all its methods and
    // properties.
    SetReservedNames(camera);

    module.def("_open_software", [] { return OpenCamera(LxDeviceSource::SoftwareCamera()); });
    module.def("_open_description", [](py::handle xml, py::handle memory) {
        const std::string location = PathOf(xml);
        if (memory.is_none())
            return OpenCamera(LxDeviceSource::Description(location));
        // Tested before the path case because bytes objects satisfy both: they are taken as the
        // memory's contents, never as a file name.
        if (PyObject_CheckBuffer(memory.ptr())) {
            py::buffer_info image = py::reinterpret_borrow<py::buffer>(memory).request();
            // The length in bytes is elements times element size, so 256 items of 4 bytes give
            // 1024. The vector copies them, and the Python buffer can be released when the block
            // ends.
            const auto* bytes = static_cast<const uint8_t*>(image.ptr);
            return OpenCamera(LxDeviceSource::Description(
                location, std::vector<uint8_t>(bytes, bytes + image.size * image.itemsize)));
        }
        // What is left is treated as a path, so an object that is neither a buffer nor a path
        // raises TypeError in PathOf.
        return OpenCamera(LxDeviceSource::Description(location, PathOf(memory)));
    });
    // AccessOf is evaluated before the device is opened, so a misspelt access fails without
    // touching the network.
    module.def("_open_gev", [](const std::string& address, const std::string& access) {
        return OpenCamera(LxDeviceSource::GigEVision(address, AccessOf(access)));
    });
    module.def("_open_gentl",
               [](const std::string& producer, const std::string& device, const std::string& access) {
                   return OpenCamera(LxDeviceSource::GenTL(producer, device, AccessOf(access)));
               });
    module.def("_open_serial",
               [](const std::string& line) { return OpenCamera(LxDeviceSource::CameraLink(line)); });
    module.def(
        "_discover",
        [](py::object address, py::object interfaceName, uint32_t timeoutMs) {
            // Declared outside the inner block because they carry the outcome past the point where
            // the interpreter is taken back.
            std::vector<LxGevDeviceInfo> devices;
            LxResult result;
            {
                // The arguments are turned into C++ strings while the interpreter is still held,
                // since a cast touches Python objects. None and "" end up the same: no
                // restriction.
                const std::string one = address.is_none() ? "" : address.cast<std::string>();
                const std::string through = interfaceName.is_none() ? "" : interfaceName.cast<std::string>();
                // Lets other Python threads run while the search waits out its timeout. Nothing up
                // to the end of this block may use a Python object.
                WithoutInterpreter released;
                // An address takes precedence: when both arguments are given, the interface is
                // ignored.
                if (!one.empty()) {
                    LxGevDeviceInfo device;
                    result = LxGevDiscovery::DiscoverAddress(one, device, timeoutMs);
                    if (result.IsOK())
                        devices.push_back(device);
                } else if (!through.empty()) {
                    result = LxGevDiscovery::DiscoverOnInterface(through, devices, timeoutMs);
                } else {
                    result = LxGevDiscovery::Discover(devices, timeoutMs);
                }
            }
            // Checked after the block, because raising needs the interpreter again. A failure
            // discards any devices already collected, while a search that succeeds and finds
            // nothing gives an empty list.
            if (!result.IsOK())
                RaiseFailed(result, "", "");
            py::list found;
            for (const LxGevDeviceInfo& device : devices) {
                // A new dict for each device; one shared dict would leave the list full of
                // references to the last device's fields.
                py::dict fields;
                fields["address"] = Text(device.address.str());
                fields["mac"] = Text(device.macAddress.str());
                fields["vendor"] = Text(device.vendorName.str());
                fields["model"] = Text(device.modelName.str());
                fields["serial"] = Text(device.serialNumber.str());
                fields["user_name"] = Text(device.userDefinedName.str());
                fields["version"] = Text(device.deviceVersion.str());
                fields["interface"] = Text(device.interfaceName.str());
                found.append(fields);
            }
            return found;
        },
        py::arg("address"), py::arg("interface"), py::arg("timeout_ms"));
    module.def("_feature_type", [](const Feature& feature) { return PythonTypeName(feature.Kind()); });
    // What a call of the module costs at least: the measure of the speed benchmark.
    module.def("_empty", [] {});
    // Evaluated once, when the module is first imported.
    module.attr("library_version") = LxGenICamVersion();
}
