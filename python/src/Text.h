#pragma once

// Texts between the library (UTF-8, though a device's own texts may hold other bytes) and Python.

#include <pybind11/pybind11.h>

#include <string>

namespace LxPython {

// Bytes that are not UTF-8 become U+FFFD.
inline pybind11::str Text(const std::string& text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!decoded)
        throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(decoded);
}

}  // namespace LxPython
