#include "OutputFile.h"

namespace LxImageLib {

OutputFile::OutputFile(const std::string& path) : m_file(path) {
    m_file.Open();
}

}  // namespace LxImageLib
