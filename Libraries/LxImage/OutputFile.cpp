#include "OutputFile.h"

namespace LxImageLib {

OutputFile::OutputFile(const std::string& path) : m_file(path) {
    // Frames are written one after another while the camera streams: a wait for the disk per
    // file would hold the grab back, and the name is still taken only once the file is whole.
    m_file.SetDurable(false);
    m_file.Open();
}

}  // namespace LxImageLib
