#include "Errors.h"

#include <pybind11/pybind11.h>

#include "LxGevResultCodes.h"
#include "Text.h"

namespace py = pybind11;

namespace LxPython {

namespace {

// lxgenicam._errors.make, kept for the life of the interpreter.
PyObject* g_make = nullptr;

const char* FailureName(Failure failure) {
    switch (failure) {
        case Failure::Closed:
            return "closed";
        case Failure::NotFound:
            return "not_found";
        case Failure::WrongType:
            return "wrong_type";
        case Failure::OutOfRange:
            return "out_of_range";
        case Failure::FromResult:
            break;
    }
    return "";
}

}  // namespace

const char* CodeName(int32_t code) {
    return LxGevResultCode::Name(code);
}

void InitErrors() {
    py::object make = py::module_::import("lxgenicam._errors").attr("make");
    g_make = make.release().ptr();
}

namespace {

[[noreturn]] void Raise(const LxResult& result, const std::string& message, const std::string& feature,
                        Failure failure, bool explain) {
    py::object error = py::reinterpret_borrow<py::object>(g_make)(
        result.GetCode(), CodeName(result.GetCode()), Text(result.GetDescription().str()), Text(message),
        Text(feature), FailureName(failure), explain);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

}  // namespace

void RaiseError(const LxResult& result, const std::string& message, const std::string& feature,
                Failure failure) {
    Raise(result, message, feature, failure, false);
}

void RaiseSettingsError(const std::string& message, const std::vector<std::string>& problems) {
    py::list texts;
    for (const std::string& problem : problems)
        texts.append(Text(problem));
    py::object error = py::module_::import("lxgenicam._errors").attr("settings_error")(Text(message), texts);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

void RaiseFailed(const LxResult& result, const std::string& what, const std::string& feature) {
    Raise(result, what, feature, Failure::FromResult, true);
}

}  // namespace LxPython
