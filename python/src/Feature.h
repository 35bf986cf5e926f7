#pragma once

// One feature of a camera as Python sees it: its value in Python's types, and what
// LxFeatureInfo says of it.

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "Device.h"

namespace LxPython {

enum class FeatureKind { Integer, Float, Enumeration, Boolean, Command, String, Register, Category, Unknown };

class Feature {
public:
    Feature(std::shared_ptr<Device> device, LxGenParameter* parameter);
    Feature(std::shared_ptr<Device> device, LxGenCategory* category);

    const std::string& Name() const { return m_name; }
    FeatureKind Kind() const { return m_kind; }
    const std::shared_ptr<Device>& GetDevice() const { return m_device; }
    // Whether reading the feature gives a value (and not the feature itself).
    bool HasValue() const { return m_kind != FeatureKind::Command && m_kind != FeatureKind::Category; }

    // The value: int, float, str (an enumeration's symbol), bool, bytes (a register). Raises
    // WrongTypeError for commands and categories, which have none.
    pybind11::object Read() const;
    // Writes a value of the feature's Python type (WrongTypeError for any other), through the
    // state stack when one is given, which then puts the value back when it goes.
    void Write(pybind11::handle value, LxGenStateStack* stack = nullptr) const;
    void Execute() const;
    bool IsDone() const;

    // What the library says of the feature now.
    LxFeatureInfo Info() const;
    bool IsReadable() const;
    bool IsWritable() const;
    // The features of a category, in its order.
    LxStringList Members() const;

    // The kind's name: "integer", "float", ... (the library's, LxFeatureKindName).
    const char* KindName() const { return m_kindName; }
    pybind11::str Repr() const;

private:
    // The parameter as its kind; only inside an operation, where the device is known open (the
    // parameter is gone once it closes).
    template <class Kind>
    Kind* As() const {
        return static_cast<Kind*>(m_parameter);
    }

    enum class Action { Read, Write, Execute, Ask };
    // Runs an operation on the feature's parameter; on failure, raises saying what was tried
    // (value is the one written) and why it failed.
    template <class Operation>
    void Run(Action action, Operation&& operation, pybind11::handle value = pybind11::handle()) const;
    [[noreturn]] void Fail(Action action, pybind11::handle value, const LxResult& result,
                           const LxResult& transfer, const std::string& whyNot) const;
    std::string What(Action action, pybind11::handle value) const;
    // "Width is an integer feature: it takes an int, not float 640.5".
    [[noreturn]] void WrongType(pybind11::handle value, const char* expected) const;
    [[noreturn]] void NoValue() const;

    std::shared_ptr<Device> m_device;
    LxGenParameter* m_parameter = nullptr;
    LxGenCategory* m_category = nullptr;
    FeatureKind m_kind = FeatureKind::Unknown;
    const char* m_kindName = "category";
    std::string m_name;
};

// A new Python Feature object for the feature of that name, or null with an exception set.
PyObject* MakeFeatureObject(const std::shared_ptr<Device>& device, const std::string& name);

// The Python type of a feature's value, as the stubs write it: "int", "float", "str", "bool",
// "bytes", or "Feature" for commands and categories.
const char* PythonTypeName(FeatureKind kind);

}  // namespace LxPython
