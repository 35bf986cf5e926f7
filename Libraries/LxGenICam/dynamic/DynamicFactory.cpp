#include "DynamicFactory.h"

#include <fstream>
#include <memory>

#include "DynamicDocument.h"
#include "DynamicPort.h"
#include "GCBase/GCException.h"
#include "GenApi/NodeMapRef.h"
#include "GenApiAnchor.h"
#include "GenParameterArrayManager.h"
#include "INodeMapRegisterFactory.h"
#include "LxGenParameterArray.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"
#include "WdUtilsLib/EnumEntry.h"
#include "WdUtilsLib/IOperation.h"
#include "WdUtilsLib/IOpsBuilder.h"
#include "WdUtilsLib/IOpsEnumBuilder.h"
#include "WdUtilsLib/IRegisterFloating.h"
#include "WdUtilsLib/RegisterInfo.h"
#include "WdUtilsLib/RegisterMap.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/DynamicFactory";
const char* const kCreate = "LxGenICamLib::DynamicFactory::Create";

// The node that every parameter array of a software device has; no category leads to it.
const char kTLParamsLocked[] =
    "  <Category Name = \"TLParamsLockedCategory\">"
    "    <Visibility>Invisible</Visibility>"
    "    <pFeature>TLParamsLocked</pFeature>"
    "  </Category>"
    "  <Integer Name = \"TLParamsLocked\">"
    "    <ToolTip>Integer parameter : 1 when grabbing, 0 when not</ToolTip>"
    "    <Visibility>Invisible</Visibility>"
    "    <Value>0</Value>"
    "    <Min>0</Min>"
    "    <Max>1</Max>"
    "  </Integer>";

std::string_view CacheText(uint32_t code) {
    switch (code) {
        case 1:
            return "WriteAround";
        case 2:
            return "NoCache";
        default:
            return "WriteThrough";
    }
}

}  // namespace

DynamicFactory::HeldRegister::~HeldRegister() {
    if (!placed)
        delete reg;
}

DynamicFactory::DynamicFactory(INodeMapRegisterFactory* registers, WdUtilsLib::Device::IErrorHandler* handler,
                               GenICamVersion* givenVersion)
    : registerFactory(registers), errorHandler(handler) {
    logger = QoUtilsLib::Logger::Create("LxGenICamLib", nullptr, 0);
    if (givenVersion)
        version = *givenVersion;
    GenApiAnchor::Init();
    document = new DynamicDocument;
    WriteHead();
    registerMap = new WdUtilsLib::Device::RegisterMap;
    port = new DynamicPort(registerMap);
    nodeMapRef = new GenApi::CNodeMapRef("Device");
    parameterArray = new LxGenParameterArray;
}

DynamicFactory::~DynamicFactory() {
    delete nodeMapRef;
    delete port;
    delete registerMap;
    if (parameterArray) {
        GenParameterArrayManager::Clear(parameterArray);
        delete parameterArray;
    }
    delete document;
    if (logger)
        QoUtilsLib::Logger::Free(logger);
}

QoUtilsLib::Result DynamicFactory::CheckOpen(const char* function) const {
    if (!handedOut)
        return QoUtilsLib::Result();
    return logger->LogResult(LxResultCode::STATE_ERROR, kSource, __LINE__, function,
                             "The device was created already; %s adds nothing", function);
}

void DynamicFactory::WriteHead() {
    const std::string model = DynamicDocument::Cleaned(
        version.ModelNameOverride.empty() ? version.ModelName : version.ModelNameOverride);
    const std::string vendor = DynamicDocument::Cleaned(
        version.VendorNameOverride.empty() ? version.VendorName : version.VendorNameOverride);
    DynamicDocument& out = *document;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out << "<RegisterDescription ModelName=\"" << model << "\" "
        << "VendorName=\"" << vendor << "\" "
        << "ToolTip=\"" << model << "\" "
        << "StandardNameSpace=\"GEV\" "
        << "SchemaMajorVersion=\"" << version.SchemaMajorVersion << "\" "
        << "SchemaMinorVersion=\"" << version.SchemaMinorVersion << "\" "
        << "SchemaSubMinorVersion=\"" << version.SchemaSubMinorVersion << "\" "
        << "MajorVersion=\"" << version.MajorVersion << "\" "
        << "MinorVersion=\"" << version.MinorVersion << "\" "
        << "SubMinorVersion=\"" << version.SubMinorVersion << "\" "
        << "ProductGuid=\"" << version.ProductGuid << "\" "
        << "VersionGuid=\"" << version.VersionGuid << "\" ";
    out << "xmlns=\"http://www.genicam.org/GenApi/Version_" << version.SchemaMajorVersion << "_"
        << version.SchemaMinorVersion << "\" "
        << "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        << "xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1  ../GenApiSchema_Version_"
        << version.SchemaMajorVersion << "_" << version.SchemaMinorVersion << ".xsd\""
        << ">\n";
}

void DynamicFactory::WriteCommon(const ParameterInfo& info, bool streamable) {
    DynamicDocument& out = *document;
    if (!info.ToolTip.empty())
        out << "    <ToolTip>" << info.ToolTip << "</ToolTip>\n";
    if (!info.Description.empty())
        out << "    <Description>" << info.Description << "</Description>\n";
    out << "    <DisplayName>";
    if (info.DisplayName.empty())
        out.DisplayNameOf(info.Name, info.Category);
    else
        out << info.DisplayName;
    out << "</DisplayName>\n";
    if (info.Visibility != 0)
        out << "    <Visibility>" << DynamicDocument::VisibilityName(info.Visibility) << "</Visibility>\n";
    if (info.IsDeprecated)
        out << "    <IsDeprecated>Yes</IsDeprecated>\n";
    if (!info.pIsImplemented.empty())
        out << "    <pIsImplemented>" << info.pIsImplemented << "</pIsImplemented>\n";
    if (!info.pIsAvailable.empty())
        out << "    <pIsAvailable>" << info.pIsAvailable << "</pIsAvailable>\n";
    if (!info.pIsLocked.empty())
        out << "    <pIsLocked>" << info.pIsLocked << "</pIsLocked>\n";
    if (info.LocalValue && info.AccessMode != 1) {
        const std::string_view imposed = info.AccessMode == 0 || info.AccessMode == 999 ? "RO"
                                         : info.AccessMode == 2                         ? "WO"
                                                                                        : "RW";
        out << "    <ImposedAccessMode>" << imposed << "</ImposedAccessMode>\n";
    }
    if (streamable && info.Streamable)
        out << "    <Streamable>Yes</Streamable>\n";
}

std::string DynamicFactory::PortReference(const ParameterInfo& info) {
    std::string text = "Device";
    if (info.EventID > 0) {
        text = "Event" + DynamicDocument::SmallHex(static_cast<uint64_t>(info.EventID));
        eventPorts.emplace(info.EventID, text);
    }
    if (info.ChunkID > 0) {
        text = "Chunk" + DynamicDocument::SmallHex(static_cast<uint64_t>(info.ChunkID));
        chunkPorts.emplace(info.ChunkID, text);
    }
    return text;
}

void DynamicFactory::WriteRegisterAccess(const WdUtilsLib::Device::IRegisterInfo* description,
                                         const ParameterInfo& info) {
    DynamicDocument& out = *document;
    out << "    <AccessMode>";
    switch (info.AccessMode) {
        case 0:
            out << "RO";
            break;
        case 2:
            out << "WO";
            break;
        case 999:
            out << (description ? description->GetAccessString() : std::string("RO"));
            break;
        default:
            out << "RW";
    }
    out << "</AccessMode>\n";
    out << "    <pPort>" << PortReference(info) << "</pPort>\n";
    if (info.Cache != 999)
        out << "    <Cachable>" << CacheText(info.Cache) << "</Cachable>\n";
    if (info.Cache == 2 && info.PollingTime >= 1)
        out << "    <PollingTime>" << info.PollingTime << "</PollingTime>\n";
    for (const std::string& invalidator : info.pInvalidators)
        out << "    <pInvalidator>" << invalidator << "</pInvalidator>\n";
}

void DynamicFactory::WriteRegisterNode(std::string_view kind,
                                       const WdUtilsLib::Device::IRegisterInfo* description,
                                       const ParameterInfo& info) {
    DynamicDocument& out = *document;
    const bool masked = info.LSB >= 0 && info.MSB >= 0;
    const std::string_view maskedPrefix = masked ? "Masked" : "";
    out << "  <" << maskedPrefix << kind << "Reg Name=\"";
    if (description)
        out << description->GetName();
    else
        out << info.Name;
    out << "Reg\">\n";
    if (!info.pAddress.empty()) {
        out << "    <pAddress>" << info.pAddress << "</pAddress>\n";
    } else {
        out << "    <Address>0x";
        out.Address(description ? description->GetAddress() : info.Address);
        out << "</Address>\n";
    }
    out << "    <Length>";
    if (description)
        out << description->GetLength();
    else
        out << info.Length;
    out << "</Length>\n";
    WriteRegisterAccess(description, info);
    if (masked)
        out << "    <LSB>" << info.LSB << "</LSB>\n"
            << "    <MSB>" << info.MSB << "</MSB>\n";
    if (info.Sign == 1)
        out << "    <Sign>Signed</Sign>\n";
    out << "    <Endianess>" << std::string_view(info.Endianess == 1 ? "BigEndian" : "LittleEndian")
        << "</Endianess>\n";
    out << "  </" << maskedPrefix << kind << "Reg>\n";
}

void DynamicFactory::WriteSplit(const IntegerInfo& info) {
    DynamicDocument& out = *document;
    const std::string& name = info.Name;
    out << "  <IntSwissKnife Name = \"" << name << "ValExpr\">\n";
    out << "    <pVariable Name = \"Var_" << name << "High\">" << name << "HighReg</pVariable>\n";
    out << "    <pVariable Name = \"Var_" << name << "Low\">" << name << "LowReg</pVariable>\n";
    out << "    <Formula>( Var_" << name << "High &lt;&lt; 32 ) | Var_" << name << "Low</Formula>\n";
    out << "  </IntSwissKnife>\n";
    // The halves describe the XML only; the feature's own register is the one in the map.
    const bool readable = info.AccessMode == 0 || info.AccessMode == 1;
    const bool writable = info.AccessMode == 1 || info.AccessMode == 2;
    const WdUtilsLib::Device::RegisterInfo high(name + "High", info.Address, 4, readable, writable, writable);
    const WdUtilsLib::Device::RegisterInfo low(name + "Low", info.LowAddress, 4, readable, writable,
                                               writable);
    WriteRegisterNode("Int", &high, info);
    WriteRegisterNode("Int", &low, info);
}

void DynamicFactory::Place(const ParameterInfo& info, HeldRegister& held) {
    if (info.Placement != 0 && info.Placement != 1)
        return;
    auto* floating = dynamic_cast<WdUtilsLib::Device::IRegisterFloating*>(held.reg);
    if (!floating)
        return;
    if (info.Placement == 0) {
        floating->SetAddress(info.Address);
        held.placed = registerMap->AddFixed(floating).IsOK();
    } else if (info.Placement == 1) {
        held.placed = registerMap->AddDynamic(floating).IsOK();
    }
}

void DynamicFactory::ObtainRegister(const ParameterInfo& info, OperationList* operationsA,
                                    OperationList* operationsB, HeldRegister& held) {
    if (!registerFactory)
        return;
    held.reg = registerFactory->CreateRegister(info.Length, info.Name, errorHandler);
    if (!held.reg)
        return;
    // Without operations there is nothing to give, and no need to ask the register for a builder.
    const bool someA = operationsA && !operationsA->empty();
    const bool someB = operationsB && !operationsB->empty();
    auto* builder = someA || someB ? dynamic_cast<WdUtilsLib::Device::IOpsBuilder*>(held.reg) : nullptr;
    if (builder) {
        if (operationsA) {
            for (WdUtilsLib::Device::IOperation* operation : *operationsA)
                builder->AddOperationA(operation);
            operationsA->clear();
        }
        if (operationsB) {
            for (WdUtilsLib::Device::IOperation* operation : *operationsB)
                builder->AddOperationB(operation);
            operationsB->clear();
        }
    }
    Place(info, held);
}

bool DynamicFactory::ObtainEnumRegister(EnumInfo& info, HeldRegister& held) {
    if (!registerFactory)
        return true;
    held.reg = registerFactory->CreateEnumRegister(4, info.Name, errorHandler);
    if (!held.reg)
        return false;
    auto* builder = info.Operations.empty() && info.Entries.empty()
                        ? nullptr
                        : dynamic_cast<WdUtilsLib::Device::IOpsEnumBuilder*>(held.reg);
    if (builder) {
        for (WdUtilsLib::Device::IOperation* operation : info.Operations)
            builder->AddOperation(operation);
        info.Operations.clear();
        uint32_t position = 0;
        for (EnumEntryInfo* entryInfo : info.Entries) {
            // The device's entry holds the position; the description holds the explicit value.
            auto* entry = new WdUtilsLib::Device::EnumEntry;
            entry->Value = position++;
            builder->AddEntry(entry);
            if (!entryInfo)
                continue;
            entry->Strings.insert(entry->Strings.end(), entryInfo->EntryStrings.begin(),
                                  entryInfo->EntryStrings.end());
            entry->Operations.splice(entry->Operations.end(), entryInfo->Operations);
        }
    }
    Place(info, held);
    return true;
}

DynamicFactory::Category& DynamicFactory::Entry(std::string_view name) {
    auto found = categories.find(name);
    if (found == categories.end())
        found = categories.emplace(std::string(name), Category()).first;
    return found->second;
}

void DynamicFactory::PlaceInCategory(ParameterInfo& info) {
    if (info.Category.empty())
        return;
    auto placed = placedPaths.find(info.Category);
    if (placed == placedPaths.end()) {
        const std::string_view path = info.Category;
        std::string_view parent = "Root";
        size_t start = 0;
        while (true) {
            const size_t slash = path.find('\\', start);
            const std::string_view segment =
                path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            // A category is linked once, under the first parent it was met with. It gets its entry as
            // it is linked, so that every category a parent lists is written.
            if (segment != "Root" && categories.find(segment) == categories.end()) {
                Entry(parent).features.emplace_back(segment);
                Entry(segment);
            }
            parent = segment;
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        placed = placedPaths.emplace(info.Category, &Entry(parent)).first;
    }
    Category& leaf = *placed->second;
    if (info.NameSpace == 0)
        leaf.standard = true;
    leaf.features.push_back(std::move(info.Name));
    leaf.displayName = info.CategoryDisplayName;
}

void DynamicFactory::WriteClosing(bool tlParamsLocked) {
    DynamicDocument& out = *document;
    if (tlParamsLocked)
        out << kTLParamsLocked;
    Entry("Root").standard = true;
    for (const auto& named : categories) {
        const Category& category = named.second;
        out << "  <Category Name=\"" << named.first << "\""
            << std::string_view(category.standard ? " NameSpace=\"Standard\"" : "") << ">\n";
        out << "    <DisplayName>";
        if (category.displayName.empty())
            out.DisplayNameOf(named.first, std::string_view());
        else
            out << category.displayName;
        out << "</DisplayName>\n";
        for (const std::string& feature : category.features)
            out << "    <pFeature>" << feature << "</pFeature>\n";
        out << "  </Category>\n";
    }
    for (const auto& event : eventPorts) {
        out << "  <Port Name=\"" << event.second << "\">\n"
            << "    <EventID>";
        out.PortId(event.first);
        out << "</EventID>\n"
            << "  </Port>\n";
    }
    for (const auto& chunk : chunkPorts) {
        out << "  <Port Name=\"" << chunk.second << "\">\n"
            << "    <ChunkID>";
        out.PortId(chunk.first);
        out << "</ChunkID>\n"
            << "  </Port>\n";
    }
    out << "  <Port Name=\"Device\" NameSpace=\"Standard\">\n"
        << "    <ToolTip>Port giving access to the operations.</ToolTip>\n"
        << "  </Port>\n"
        << "</RegisterDescription>\n\n";
}

std::string_view DynamicFactory::GetDocument() const {
    return document->Text();
}

QoUtilsLib::Result DynamicFactory::SetMalformedXMLFile(LxString path) {
    malformedXMLFile = path;
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::Create(LxString& text, bool verify) {
    QoUtilsLib::Result refused = CheckOpen(kCreate);
    if (!refused.IsOK())
        return refused;
    WriteClosing(false);
    text = document->CText();
    if (!verify)
        return QoUtilsLib::Result(LxResultCode::OK);
    std::string message;
    try {
        GenApi::CNodeMapRef trial("Device");
        trial._LoadXMLFromString(GenICam::gcstring(document->Text().data(), document->Text().size()));
        return QoUtilsLib::Result(LxResultCode::OK);
    } catch (const GenICam::GenericException& e) {
        message = e.GetDescription();
    }
    if (!malformedXMLFile.IsEmpty()) {
        // Kept for whoever has to find out what was wrong; a file that cannot be written is no
        // reason to hide the load's own failure.
        std::ofstream kept(malformedXMLFile.str(), std::ios::out | std::ios::trunc);
        kept << message << document->Text();
        message += ". Malformed XML file stored in ";
        message += malformedXMLFile.str();
    }
    return logger->LogResult(LxResultCode::XML_RETRIEVAL_ERROR, kSource, __LINE__, kCreate,
                             "Could not build camera GenApi interface: %s", message.c_str());
}

QoUtilsLib::Result DynamicFactory::Create(LxGenParameterArray** array, GenApi::CNodeMapRef** nodeMap,
                                          GenApi::IPort** devicePort,
                                          WdUtilsLib::Device::IRegisterMap** map) {
    if (!array || !nodeMap || !devicePort || !map)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                  "Create needs a place for each of the four objects it makes");
    QoUtilsLib::Result refused = CheckOpen(kCreate);
    if (!refused.IsOK())
        return refused;
    WriteClosing(true);
    try {
        nodeMapRef->_LoadXMLFromString(GenICam::gcstring(document->Text().data(), document->Text().size()));
        nodeMapRef->_Connect(port, "Device");
    } catch (const GenICam::GenericException& e) {
        return logger->LogResult(LxResultCode::XML_RETRIEVAL_ERROR, kSource, __LINE__, kCreate,
                                 "Could not build camera GenApi interface: %s", e.GetDescription());
    }
    try {
        GenParameterArrayManager::Build(parameterArray, nodeMapRef->_Ptr, port);
    } catch (const GenICam::GenericException& e) {
        GenParameterArrayManager::Clear(parameterArray);
        return logger->LogResult(LxResultCode::GENAPI_EXCEPTION, kSource, __LINE__, kCreate,
                                 "Could not build the parameter array: %s", e.GetDescription());
    }
    *array = parameterArray;
    *nodeMap = nodeMapRef;
    *devicePort = port;
    *map = registerMap;
    parameterArray = nullptr;
    nodeMapRef = nullptr;
    port = nullptr;
    registerMap = nullptr;
    handedOut = true;
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace LxGenICamLib
