#include "Feature.h"

#include <cmath>
#include <vector>

#include "Errors.h"
#include "Text.h"

namespace py = pybind11;

namespace LxPython {

namespace {

bool IsAccessFailure(const LxResult& result) {
    return result.GetDescription().str().find("AccessException thrown") != std::string::npos;
}

// repr() of a value for a message, cut short: a register's bytes may run to megabytes.
std::string ReprOf(py::handle value) {
    constexpr size_t kMaxLength = 80;
    std::string text = py::repr(value).cast<std::string>();
    if (text.size() > kMaxLength) {
        const Py_ssize_t length = PyObject_Length(value.ptr());
        PyErr_Clear();
        text = text.substr(0, kMaxLength - 3) + "..." +
               (length >= 0 ? " (" + std::to_string(length) + " long)" : "");
    }
    return text;
}

// A value that LxFeatureInfo holds, as Python has it; None when absent.
py::object ToPython(const LxFeatureValue& value) {
    switch (value.kind) {
        case LxFeatureValue::Integer:
            return py::int_(value.integer);
        case LxFeatureValue::Float:
            return py::float_(value.floating);
        case LxFeatureValue::Text:
            return Text(value.text.str());
        case LxFeatureValue::Boolean:
            return py::bool_(value.boolean);
        case LxFeatureValue::Bytes:
            return py::bytes(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
        case LxFeatureValue::None:
            break;
    }
    return py::none();
}

// The kind as the library tells it (LxFeatureKindName says it in words).
FeatureKind KindOf(LxGenParameter* parameter) {
    LxGenType type = LxGenTypeUndefined;
    parameter->GetType(type);
    switch (type) {
        case LxGenTypeInteger:
            return FeatureKind::Integer;
        case LxGenTypeFloat:
            return FeatureKind::Float;
        case LxGenTypeEnum:
            return FeatureKind::Enumeration;
        case LxGenTypeBoolean:
            return FeatureKind::Boolean;
        case LxGenTypeCommand:
            return FeatureKind::Command;
        case LxGenTypeString:
            return FeatureKind::String;
        case LxGenTypeRegister:
            return FeatureKind::Register;
        default:
            return FeatureKind::Unknown;
    }
}

}  // namespace

Feature::Feature(std::shared_ptr<Device> device, LxGenParameter* parameter)
    : m_device(std::move(device)),
      m_parameter(parameter),
      m_kind(KindOf(parameter)),
      m_kindName(LxFeatureKindName(*parameter)),
      m_name(parameter->GetName().str()) {}

Feature::Feature(std::shared_ptr<Device> device, LxGenCategory* category)
    : m_device(std::move(device)),
      m_category(category),
      m_kind(FeatureKind::Category),
      m_name(category->GetName().str()) {}

const char* PythonTypeName(FeatureKind kind) {
    switch (kind) {
        case FeatureKind::Integer:
            return "int";
        case FeatureKind::Float:
            return "float";
        case FeatureKind::Enumeration:
        case FeatureKind::String:
        case FeatureKind::Unknown:
            return "str";
        case FeatureKind::Boolean:
            return "bool";
        case FeatureKind::Register:
            return "bytes";
        case FeatureKind::Command:
        case FeatureKind::Category:
            break;
    }
    return "Feature";
}

std::string Feature::What(Action action, py::handle value) const {
    switch (action) {
        case Action::Read:
            return "cannot read " + m_name;
        case Action::Write:
            return "cannot set " + m_name + " to " + ReprOf(value);
        case Action::Execute:
            return "cannot execute " + m_name;
        case Action::Ask:
            break;
    }
    return "cannot tell whether " + m_name + " is done";
}

void Feature::Fail(Action action, py::handle value, const LxResult& result, const LxResult& transfer,
                   const std::string& whyNot) const {
    const std::string what = What(action, value);
    // A transfer that failed on the way says more than the engine's wrapping of it: its code
    // (TIMEOUT, CONTROL_LOST ...) picks the class.
    if (!transfer.IsOK()) {
        RaiseError(LxResult(transfer.GetCode(), transfer.GetSecondCode(), result.GetDescription()),
                   what + ": " + transfer.GetDescription().str(), m_name);
    }
    if (!whyNot.empty())
        RaiseError(result, what + ": " + whyNot, m_name);
    RaiseFailed(result, what, m_name);
}

template <class Operation>
void Feature::Run(Action action, Operation&& operation, py::handle value) const {
    LxResult transfer;
    std::string whyNot;
    const LxResult result = m_device->Call([&] {
        // A transfer that failed before, unseen (a read ahead, a save), is not this operation's.
        m_device->Get().TakeTransferError();
        LxResult outcome = operation();
        if (!outcome.IsOK()) {
            transfer = m_device->Get().TakeTransferError();
            if (IsAccessFailure(outcome)) {
                // Why, for people: read-only, locked by ..., not available because of ...
                const LxFeatureInfo info = LxFeatureInfo::Of(*m_parameter, &m_device->Parameters());
                whyNot = action == Action::Read && info.access == "WO" ? "write-only"
                                                                       : info.notWritableBecause.str();
            }
        }
        return outcome;
    });
    if (!result.IsOK())
        Fail(action, value, result, transfer, whyNot);
}

void Feature::WrongType(py::handle value, const char* expected) const {
    const std::string given = Py_TYPE(value.ptr())->tp_name;
    RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
               m_name + " is " + (m_kind == FeatureKind::Integer ? "an " : "a ") + KindName() +
                   " feature: it takes " + expected + ", not " + given + " " + ReprOf(value),
               m_name, Failure::WrongType);
}

void Feature::NoValue() const {
    RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
               m_kind == FeatureKind::Command
                   ? m_name + " is a command: it has no value; call it, or use execute()"
                   : m_name + " is a category: it has no value; see its features",
               m_name, Failure::WrongType);
}

py::object Feature::Read() const {
    switch (m_kind) {
        case FeatureKind::Integer: {
            int64_t value = 0;
            Run(Action::Read, [&] { return As<LxGenInteger>()->GetValue(value); });
            return py::reinterpret_steal<py::object>(PyLong_FromLongLong(value));
        }
        case FeatureKind::Float: {
            double value = 0;
            Run(Action::Read, [&] { return As<LxGenFloat>()->GetValue(value); });
            return py::reinterpret_steal<py::object>(PyFloat_FromDouble(value));
        }
        case FeatureKind::Enumeration: {
            LxString value;
            Run(Action::Read, [&] { return As<LxGenEnum>()->GetValue(value); });
            return Text(value.str());
        }
        case FeatureKind::Boolean: {
            bool value = false;
            Run(Action::Read, [&] { return As<LxGenBoolean>()->GetValue(value); });
            return py::bool_(value);
        }
        case FeatureKind::String: {
            LxString value;
            Run(Action::Read, [&] { return As<LxGenString>()->GetValue(value); });
            return Text(value.str());
        }
        case FeatureKind::Register: {
            int64_t length = 0;
            Run(Action::Read, [&] { return As<LxGenRegister>()->GetLength(length); });
            // Read straight into the bytes object handed out: no copy beyond the engine's.
            PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(length));
            if (!bytes)
                throw py::error_already_set();
            py::object owner = py::reinterpret_steal<py::object>(bytes);
            auto* buffer = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(bytes));
            Run(Action::Read, [&] { return As<LxGenRegister>()->Get(buffer, length); });
            return owner;
        }
        case FeatureKind::Unknown: {
            LxString value;
            Run(Action::Read, [&] { return m_parameter->ToString(value); });
            return Text(value.str());
        }
        case FeatureKind::Command:
        case FeatureKind::Category:
            NoValue();
    }
    return py::none();
}

void Feature::Write(py::handle value, LxGenStateStack* stack) const {
    PyObject* object = value.ptr();
    const LxString name(m_name);
    const auto unsupported = [&] {
        RaiseError(LxResult(LxResultCode::NOT_SUPPORTED),
                   "cannot set " + m_name +
                       " for a while: the state stack keeps integers, floats, "
                       "enumerations, booleans and strings, not a " +
                       KindName(),
                   m_name);
    };
    switch (m_kind) {
        case FeatureKind::Integer: {
            if (!PyIndex_Check(object))
                WrongType(value, "an int");
            py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(object));
            if (!index)
                throw py::error_already_set();
            int overflow = 0;
            const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
            if (overflow != 0)
                RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                           What(Action::Write, value) + ": the value does not fit a 64-bit integer", m_name,
                           Failure::OutOfRange);
            Run(
                Action::Write,
                [&] {
                    return stack ? stack->SetIntegerValue(name, number)
                                 : As<LxGenInteger>()->SetValue(number);
                },
                value);
            return;
        }
        case FeatureKind::Float: {
            const PyNumberMethods* numbers = Py_TYPE(object)->tp_as_number;
            if (!PyFloat_Check(object) && !PyIndex_Check(object) && !(numbers && numbers->nb_float))
                WrongType(value, "a float");
            const double number = PyFloat_AsDouble(object);
            if (number == -1.0 && PyErr_Occurred())
                throw py::error_already_set();
            Run(
                Action::Write,
                [&] {
                    return stack ? stack->SetFloatValue(name, number) : As<LxGenFloat>()->SetValue(number);
                },
                value);
            return;
        }
        case FeatureKind::Enumeration: {
            if (PyUnicode_Check(object)) {
                const LxString symbol(value.cast<std::string>());
                Run(
                    Action::Write,
                    [&] {
                        return stack ? stack->SetEnumValue(name, symbol) : As<LxGenEnum>()->SetValue(symbol);
                    },
                    value);
            } else if (PyLong_Check(object) && !PyBool_Check(object)) {
                const int64_t number = value.cast<int64_t>();
                Run(
                    Action::Write,
                    [&] {
                        return stack ? stack->SetEnumValue(name, number) : As<LxGenEnum>()->SetValue(number);
                    },
                    value);
            } else {
                WrongType(value, "a str (an entry's symbol) or an int (its value)");
            }
            return;
        }
        case FeatureKind::Boolean: {
            bool flag = false;
            if (PyBool_Check(object) || std::string(Py_TYPE(object)->tp_name) == "numpy.bool_") {
                flag = PyObject_IsTrue(object) == 1;
            } else if (PyIndex_Check(object)) {
                py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(object));
                if (!number)
                    throw py::error_already_set();
                const long long given = PyLong_AsLongLong(number.ptr());
                if (given != 0 && given != 1) {
                    PyErr_Clear();
                    RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                               What(Action::Write, value) + ": a boolean is True or False (1 or 0)", m_name,
                               Failure::OutOfRange);
                }
                flag = given == 1;
            } else {
                WrongType(value, "a bool");
            }
            Run(
                Action::Write,
                [&] {
                    return stack ? stack->SetBooleanValue(name, flag) : As<LxGenBoolean>()->SetValue(flag);
                },
                value);
            return;
        }
        case FeatureKind::String:
        case FeatureKind::Unknown: {
            if (!PyUnicode_Check(object))
                WrongType(value, "a str");
            const LxString text(value.cast<std::string>());
            if (m_kind == FeatureKind::String) {
                Run(
                    Action::Write,
                    [&] {
                        return stack ? stack->SetStringValue(name, text) : As<LxGenString>()->SetValue(text);
                    },
                    value);
            } else {
                if (stack)
                    unsupported();
                Run(
                    Action::Write, [&] { return m_parameter->FromString(text); }, value);
            }
            return;
        }
        case FeatureKind::Register: {
            if (!PyObject_CheckBuffer(object))
                WrongType(value, "bytes (or another buffer: bytearray, memoryview, a numpy array)");
            if (stack)
                unsupported();
            Py_buffer view;
            if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0) {
                PyErr_Clear();
                WrongType(value, "a contiguous buffer of bytes");
            }
            std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> held(&view, PyBuffer_Release);
            Run(
                Action::Write,
                [&] {
                    return As<LxGenRegister>()->Set(static_cast<const uint8_t*>(view.buf),
                                                    static_cast<int64_t>(view.len));
                },
                value);
            return;
        }
        case FeatureKind::Command:
        case FeatureKind::Category:
            NoValue();
    }
}

void Feature::Execute() const {
    if (m_kind != FeatureKind::Command)
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER),
                   m_name + " is " + (m_kind == FeatureKind::Integer ? "an " : "a ") + KindName() +
                       " feature, not a command",
                   m_name, Failure::WrongType);
    Run(Action::Execute, [&] { return As<LxGenCommand>()->Execute(); });
}

bool Feature::IsDone() const {
    if (m_kind != FeatureKind::Command)
        RaiseError(LxResult(LxResultCode::INVALID_PARAMETER), m_name + " is not a command", m_name,
                   Failure::WrongType);
    bool done = false;
    Run(Action::Ask, [&] { return As<LxGenCommand>()->IsDone(done); });
    return done;
}

LxFeatureInfo Feature::Info() const {
    return m_device->Call([&] {
        return m_category ? LxFeatureInfo::Of(*m_category)
                          : LxFeatureInfo::Of(*m_parameter, &m_device->Parameters());
    });
}

bool Feature::IsReadable() const {
    return m_device->Call([&] { return m_parameter && m_parameter->IsReadable(); });
}

bool Feature::IsWritable() const {
    return m_device->Call([&] { return m_parameter && m_parameter->IsWritable(); });
}

LxStringList Feature::Members() const {
    return m_category ? Info().features : LxStringList();
}

py::str Feature::Repr() const {
    if (!m_device->IsOpen())
        return Text("<Feature " + m_name + " of a closed camera>");
    const LxFeatureInfo info = Info();
    std::string text = "<Feature " + m_name + ": " + info.kind.str() + " " + info.access.str();
    const auto add = [&](const char* key, const LxFeatureValue& value) {
        if (value.IsPresent())
            text += std::string(" ") + key + "=" + ReprOf(ToPython(value));
    };
    add("value", info.value);
    if (!info.value.IsPresent() && !info.value.error.IsEmpty())
        text += " error=" + ReprOf(Text(info.value.error.str()));
    add("min", info.min);
    add("max", info.max);
    add("inc", info.inc);
    if (!info.unit.IsEmpty())
        text += " unit=" + ReprOf(Text(info.unit.str()));
    if (m_kind == FeatureKind::Category)
        text += " features=" + std::to_string(info.features.GetSize());
    if (!info.notWritableBecause.IsEmpty() && m_kind != FeatureKind::Category)
        text += " (" + info.notWritableBecause.str() + ")";
    return Text(text + ">");
}

PyObject* MakeFeatureObject(const std::shared_ptr<Device>& device, const std::string& name) {
    try {
        std::unique_ptr<Feature> feature;
        device->Call([&] {
            if (LxGenParameter* parameter = device->Parameters().Get(LxString(name)))
                feature.reset(new Feature(device, parameter));
            else if (LxGenCategory* category = device->Parameters().GetCategory(LxString(name)))
                feature.reset(new Feature(device, category));
            return true;
        });
        if (!feature)
            RaiseError(LxResult(LxResultCode::NOT_FOUND), "no feature named " + name, name,
                       Failure::NotFound);
        return py::cast(std::move(feature)).release().ptr();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

}  // namespace LxPython
