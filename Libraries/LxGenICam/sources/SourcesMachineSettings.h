#pragma once

#include <string>

namespace LxGenICamLib {

// Machine-wide settings kept as a registry text export ("Windows Registry Editor Version 5.00",
// "[HKEY_LOCAL_MACHINE\SOFTWARE\...]" sections, "Name"="text" values), UTF-8 or UTF-16LE with BOM.
class SourcesMachineSettings {
public:
    enum ValueKind { Missing, PlainString, OtherType };

    // The file named by LXGENICAM_MACHINE_SETTINGS, else /etc/LxGenICam/machine.reg.
    static std::string DefaultFileName();

    // Reads a value of the key (full path, for example "HKEY_LOCAL_MACHINE\SOFTWARE\x") from the
    // export text. Key and value names compare without regard to case; the last definition wins.
    // text is set only for PlainString, with the export's escapes (\\ and \") undone.
    static ValueKind Read(const std::string& exportText, const std::string& key, const std::string& valueName,
                          std::string& text);

    // The same from a file; Missing when it cannot be read.
    static ValueKind ReadFile(const std::string& fileName, const std::string& key,
                              const std::string& valueName, std::string& text);
};

}  // namespace LxGenICamLib
