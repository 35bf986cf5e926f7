#pragma once

#include <exception>
#include <string>

#include "LxExport.h"
#include "GCBase/GCString.h"

namespace GenICam {

// Base of every exception the engine raises. The description names the node and the
// operation where one was involved, for example
// "Value 5000 must be smaller than or equal to Max 4096 : OutOfRangeException thrown in node
// 'Width' while calling 'Width.SetValue()'".
class LX_EXPORT GenericException : public std::exception {
public:
    explicit GenericException(const char* description, const char* sourceFile = nullptr,
                              unsigned int sourceLine = 0);
    GenericException(const GenericException&) = default;
    GenericException& operator=(const GenericException&) = default;
    ~GenericException() noexcept override = default;

    const char* GetDescription() const noexcept { return m_description.c_str(); }
    const char* GetSourceFileName() const noexcept { return m_sourceFile.c_str(); }
    unsigned int GetSourceLine() const noexcept { return m_sourceLine; }
    const char* what() const noexcept override { return m_description.c_str(); }
    // The exception class's name, for example "OutOfRangeException".
    virtual const char* GetType() const noexcept { return "GenericException"; }

    // Builds "<message> : <type> thrown in node '<node>' while calling '<node>.<operation>()'",
    // or "<message> : <type> thrown" without a node.
    static std::string Compose(const std::string& message, const char* type, const std::string& node,
                               const std::string& operation);

private:
    std::string m_description;
    std::string m_sourceFile;
    unsigned int m_sourceLine = 0;
};

#define GENICAM_DECLARE_EXCEPTION(Name)                                          \
    class LX_EXPORT Name : public GenericException {                             \
    public:                                                                      \
        explicit Name(const char* description, const char* sourceFile = nullptr, \
                      unsigned int sourceLine = 0)                               \
            : GenericException(description, sourceFile, sourceLine) {}           \
        const char* GetType() const noexcept override { return #Name; }          \
    }

GENICAM_DECLARE_EXCEPTION(BadAllocException);
GENICAM_DECLARE_EXCEPTION(InvalidArgumentException);
GENICAM_DECLARE_EXCEPTION(OutOfRangeException);
GENICAM_DECLARE_EXCEPTION(PropertyException);
GENICAM_DECLARE_EXCEPTION(RuntimeException);
GENICAM_DECLARE_EXCEPTION(LogicalErrorException);
GENICAM_DECLARE_EXCEPTION(AccessException);
GENICAM_DECLARE_EXCEPTION(TimeoutException);
GENICAM_DECLARE_EXCEPTION(DynamicCastException);

#undef GENICAM_DECLARE_EXCEPTION

}  // namespace GenICam
