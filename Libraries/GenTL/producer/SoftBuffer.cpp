#include "SoftBuffer.h"

namespace LxSoftProducer {

SoftBuffer::SoftBuffer(void* base, size_t size, void* user)
    : SoftModule(Kind::Buffer), m_base(static_cast<uint8_t*>(base)), m_size(size), m_user(user) {}

SoftBuffer::SoftBuffer(size_t size, void* user)
    : SoftModule(Kind::Buffer),
      m_memory(new uint8_t[size]()),
      m_base(m_memory.get()),
      m_size(size),
      m_user(user) {}

}  // namespace LxSoftProducer
