#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LxExport.h"
#include "GenICamVersion.h"
#include "IDynamicFactory.h"

namespace QoUtilsLib {
class Logger;
}

namespace WdUtilsLib {
namespace Device {
class IErrorHandler;
class IRegister;
class RegisterMap;
}  // namespace Device
}  // namespace WdUtilsLib

namespace LxGenICamLib {

class DynamicDocument;
class DynamicPort;
class INodeMapRegisterFactory;

// Builds a software-defined device: each add operation writes the GenICam nodes of one feature
// described by an info record and, through the register factory, the register that holds its
// value, placed in the factory's register map. Create closes the description and either hands
// the text out or loads it into a node map served by a DynamicPort over the register map, with a
// parameter array built on it.
//
//     LxGenICamLib::MemoryRegisterFactory registers;
//     LxGenICamLib::DynamicFactory factory(&registers, nullptr, nullptr);
//     auto* width = new LxGenICamLib::IntegerInfo;
//     width->Name = "Width";
//     width->Category = "ImageFormatControl";
//     factory.AddInteger(width);
//     ... Create(&array, &nodeMap, &port, &registerMap);
//
// The description is written in one pass, in call order. Texts of the records are written as they
// are: only formulas are escaped. One factory makes one device and is used by one thread.
class LX_EXPORT DynamicFactory : public IDynamicFactory {
public:
    // Neither the register factory nor the error handler is owned; both may be null. Without a
    // register factory the nodes are written from the records alone. The version is copied; null
    // gives the GenICamVersion defaults.
    DynamicFactory(INodeMapRegisterFactory* registerFactory = nullptr,
                   WdUtilsLib::Device::IErrorHandler* errorHandler = nullptr,
                   GenICamVersion* version = nullptr);
    ~DynamicFactory() override;
    DynamicFactory(const DynamicFactory&) = delete;
    DynamicFactory& operator=(const DynamicFactory&) = delete;

    QoUtilsLib::Result AddInteger(IntegerInfo* info) override;
    QoUtilsLib::Result AddIntRegister(IntegerInfo* info, WdUtilsLib::Device::IRegisterInfo* reg) override;
    QoUtilsLib::Result AddFloat(FloatInfo* info) override;
    QoUtilsLib::Result AddString(StringInfo* info) override;
    QoUtilsLib::Result AddRegister(RegisterInfo* info) override;
    QoUtilsLib::Result AddCommand(CommandInfo* info) override;
    QoUtilsLib::Result AddEnum(EnumInfo* info) override;
    QoUtilsLib::Result AddBoolean(BooleanInfo* info) override;
    QoUtilsLib::Result SetMalformedXMLFile(LxString path) override;
    QoUtilsLib::Result Create(LxString& text, bool verify) override;
    // The caller deletes the four objects once done: the node map reference first, then the array
    // (after GenParameterArrayManager::Clear), the port (as the DynamicPort it is) and the map;
    // DynamicDevice does that.
    QoUtilsLib::Result Create(LxGenParameterArray** array, GenApi::CNodeMapRef** nodeMap,
                              GenApi::IPort** port, WdUtilsLib::Device::IRegisterMap** registerMap) override;

    // The description as written so far (all of it after Create); valid until the next addition.
    std::string_view GetDocument() const;

    QoUtilsLib::Result AddFloatConverter(ConverterInfo* info);
    QoUtilsLib::Result AddFloatSwissKnife(SwissKnifeInfo* info);
    QoUtilsLib::Result AddIntConverter(ConverterInfo* info);
    QoUtilsLib::Result AddIntSwissKnife(SwissKnifeInfo* info);

protected:
    // A category of the description: its features and child categories in the order they came.
    struct Category {
        std::vector<std::string> features;
        bool standard = false;
        std::string displayName;
    };
    // A register obtained for a feature: the map owns it once placed; otherwise it goes with this.
    struct HeldRegister {
        HeldRegister() = default;
        ~HeldRegister();
        HeldRegister(const HeldRegister&) = delete;
        HeldRegister& operator=(const HeldRegister&) = delete;
        WdUtilsLib::Device::IRegister* reg = nullptr;
        bool placed = false;
    };

    // The record, owned from here on, while additions are taken; else null, with the refusal.
    template <class Info>
    std::unique_ptr<Info> Adopt(Info* info, const char* function, QoUtilsLib::Result& result) const;

    void WriteHead();
    // The start tag of a feature's node: its name and, for standard features, the name space.
    void OpenNode(std::string_view element, const ParameterInfo& info);
    void WriteCommon(const ParameterInfo& info, bool streamable);
    // The pValue of a feature: the record's pValue, else the feature's own node (name and suffix).
    void WriteValueReference(const ParameterInfo& info, std::string_view ownNode);
    void WriteSelected(const ParameterInfo& info);
    void WriteRegisterNode(std::string_view kind, const WdUtilsLib::Device::IRegisterInfo* description,
                           const ParameterInfo& info);
    void WriteRegisterAccess(const WdUtilsLib::Device::IRegisterInfo* description, const ParameterInfo& info);
    void WriteSplit(const IntegerInfo& info);
    void WriteEnumEntry(const EnumEntryInfo& entry, uint32_t position, bool pixelFormat);
    void WriteVariables(const std::list<std::string>& variables, std::string* first, std::string* second);
    QoUtilsLib::Result AddStringOrRegister(std::string_view element, std::string_view valueElement,
                                           ParameterInfoSymmetric& info, const std::string& pLength);
    void WriteConverter(std::string_view prefix, ConverterInfo& info);
    void WriteSwissKnife(std::string_view prefix, SwissKnifeInfo& info);
    void WriteClosing(bool tlParamsLocked);
    std::string PortReference(const ParameterInfo& info);
    // The last step of an addition: takes the record's name, which is not looked at again.
    void PlaceInCategory(ParameterInfo& info);
    // The category's entry, made when missing.
    Category& Entry(std::string_view name);

    void ObtainRegister(const ParameterInfo& info, OperationList* operationsA, OperationList* operationsB,
                        HeldRegister& held);
    // False when the register factory gives no register, which fails the feature.
    bool ObtainEnumRegister(EnumInfo& info, HeldRegister& held);
    void Place(const ParameterInfo& info, HeldRegister& held);
    QoUtilsLib::Result SortBoolean(BooleanInfo& info);
    // Refuses additions once the device's objects have been handed out.
    QoUtilsLib::Result CheckOpen(const char* function) const;

    DynamicDocument* document = nullptr;
    std::map<std::string, Category, std::less<>> categories;
    // Each category path met so far, with its last category: a path met again links nothing new.
    std::unordered_map<std::string, Category*> placedPaths;
    WdUtilsLib::Device::RegisterMap* registerMap = nullptr;
    DynamicPort* port = nullptr;
    GenApi::CNodeMapRef* nodeMapRef = nullptr;
    LxGenParameterArray* parameterArray = nullptr;
    QoUtilsLib::Logger* logger = nullptr;
    INodeMapRegisterFactory* registerFactory = nullptr;
    WdUtilsLib::Device::IErrorHandler* errorHandler = nullptr;
    std::map<int64_t, std::string> eventPorts;
    std::map<int64_t, std::string> chunkPorts;
    GenICamVersion version;
    LxString malformedXMLFile;
    bool handedOut = false;
};

}  // namespace LxGenICamLib
