#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "LxExport.h"
#include "IInputStream.h"
#include "IOutputStream.h"
#include "QoUtilsLib/Result.h"

namespace GenApi {
struct INodeMap;
struct IValue;
}  // namespace GenApi

namespace GenICam {
class GenericException;
}

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

// Saves a device's settings, as its node map describes them, to a stream of text records and
// restores them from one.
//
// Save walks the features from the category "Root" breadth-first and writes one record for
// every feature that is streamable, implemented, readable and writable, not a command and not on
// the black list; a feature under selectors once for every combination of their values, named
// like "Gain[GainSelector:DigitalAll]". The selectors come last, with the values they had before
// the save. Values are the node map's texts, except floats, which are written with every digit
// (the shortest text that reads back as the same double), so that a load puts back exactly what
// was saved. Load writes every record back in stream order, setting the selectors a record names
// first. Problems with single features are reported (log and error list) and never stop either
// walk. Both are framed by the device's commands DeviceRegistersStreamingStart and
// DeviceRegistersStreamingEnd when it has them.
//
// One thread at a time; nothing else may use the node map during a save or a load.
class LX_EXPORT Persistence {
public:
    // One selector group of a record name.
    struct SelectorInfo {
        std::string name;
        std::string value;
    };

    explicit Persistence(GenApi::INodeMap* nodeMap);
    virtual ~Persistence();
    Persistence(const Persistence&) = delete;
    Persistence& operator=(const Persistence&) = delete;

    // Mode 0 to 3 picks which black-list entries apply (bit `mode` of each entry's mask); any
    // other mode applies every entry. The result is that of the stream's Open or Close, or OK:
    // problems with features are reported, not returned. A feature the description refuses to
    // read (not available, a value that is no entry) is left out; when a read fails otherwise
    // (the device does not answer), or the walk breaks off, the stream is told by Abandon before
    // its Close, so that a settings file keeps what it held.
    QoUtilsLib::Result Save(IOutputStream* stream, int mode);
    // The result is that of the stream's Open or Close, or OK.
    QoUtilsLib::Result Load(IInputStream* stream);

    // Every reported problem is appended to this list (null: none); the list is never cleared.
    void SetErrorList(std::list<std::string>* errors);
    // Adds names (matched without regard to case) that no mode saves. Null does nothing.
    void SetExtendedBlackList(const std::list<std::string>* names);

    // Mask of every mode, and of the entries that mode 1 saves.
    static constexpr uint32_t kAllModes = 0xFFFFFFFFu;
    static constexpr uint32_t kAllModesButModeOne = 13u;

protected:
    // Writes one record for the feature when it is readable and writable.
    void Save(IOutputStream* stream, GenApi::IValue* feature, const std::string& suffix);
    void StartStreaming();
    void StopStreaming();
    // Logs the message (cut to 1023 bytes) as an error and appends it to the error list.
    void ReportError(const char* format, ...) QO_PRINTF_FORMAT(2, 3);

    // The record name up to its first '['. Always OK.
    QoUtilsLib::Result GetFeatureName(const std::string& recordName, std::string& featureName);
    // The "[name:value]" groups of a record name, in order. INVALID_PARAMETER (logged) when
    // groups are followed by anything but their closing bracket; the list keeps what was parsed.
    QoUtilsLib::Result GetSelectors(const std::string& recordName, std::list<SelectorInfo>& selectors);
    // Restores one record.
    void Load(const std::string& name, const std::string& value);

    bool IsBlackListed(const std::string& name, int mode) const;
    void AddToBlackList(const std::string& name, uint32_t mask);

    QoUtilsLib::Logger* logger = nullptr;
    GenApi::INodeMap* nodeMap = nullptr;
    std::unordered_map<std::string, uint32_t>* blackList = nullptr;
    std::list<std::string>* errorList = nullptr;

private:
    struct Walk;
    struct Outcome;
    struct Member;
    struct Group;
    void Unsaved(const char* what);
    void SaveMet(IOutputStream* stream, const std::vector<GenApi::IValue*>& met,
                 std::deque<Outcome>& outcomes, int mode, Walk& walk);
    void PlanFeature(GenApi::IValue* feature, int mode, Walk& walk, Outcome& outcome);
    void SaveGroup(Group& group);
    // The feature's record when it is readable and writable, or why it could not be read.
    void Read(GenApi::IValue* feature, const std::string& suffix, Outcome& outcome);
    // Writes the records and reports the problems (a feature the device failed to give spoils
    // the save).
    void Write(IOutputStream* stream, const Outcome& outcome);
    void SaveDeferredSelectors(IOutputStream* stream, Walk& walk);
    QoUtilsLib::Result InvalidArgument(int line, const char* function, const char* what);

    // Of the save under way: how many features it should hold are missing, and why the first is.
    size_t m_unsavedCount = 0;
    std::string m_firstUnsaved;
};

}  // namespace LxGenICamLib
