#pragma once

// Records and operation objects for the software-device tests.

#include <initializer_list>
#include <string>

#include "LxGenICam.h"

namespace dynamic_test {

// An operation object that counts its destructions and runs no code.
class CountedOperation : public WdUtilsLib::Device::IOperation {
public:
    explicit CountedOperation(int* deaths) : m_deaths(deaths) {}
    ~CountedOperation() override { ++*m_deaths; }
    QoUtilsLib::Result Execute(WdUtilsLib::Device::OperationContext&) override {
        return QoUtilsLib::Result();
    }

private:
    int* m_deaths;
};

template <class Info>
Info* Named(const std::string& name, const std::string& category = std::string()) {
    Info* info = new Info;
    info->Name = name;
    info->Category = category;
    return info;
}

// An entry without an explicit value.
inline LxGenICamLib::EnumEntryInfo* Entry(const std::string& name) {
    return Named<LxGenICamLib::EnumEntryInfo>(name);
}

template <class Info>
Info* WithEntries(Info* info, std::initializer_list<const char*> names) {
    for (const char* name : names)
        info->Entries.push_back(Entry(name));
    return info;
}

// The description's text from the factory's text Create, without the trial load.
inline std::string Text(LxGenICamLib::DynamicFactory& factory) {
    LxString text;
    factory.Create(text, false);
    return text.str();
}

}  // namespace dynamic_test
