#pragma once

#include <string>

// The text form of persistence records in settings files, shared by the two file streams.
namespace LxGenICamLib {
namespace RecordText {

// Appends text with \\ \t \n \r for those four bytes and \xHH for the other control bytes, for
// every byte that does not belong to a well-formed UTF-8 character and for U+FEFF (a byte order
// mark to readers), so the result is UTF-8 text without line breaks or tabs.
void AppendEscaped(const std::string& text, std::string& out);

// Splits a line (without its line feed) into name and value at the first tab and undoes the
// escapes. False with a reason when the line has no tab, holds a NUL byte, or has an escape that
// is unknown or cut short.
bool ParseLine(const char* line, size_t length, std::string& name, std::string& value, std::string& reason);

}  // namespace RecordText
}  // namespace LxGenICamLib
