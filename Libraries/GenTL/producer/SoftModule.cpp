#include "SoftModule.h"

#include "SoftProducer.h"

namespace LxSoftProducer {

SoftModule::SoftModule(Kind kind) : m_kind(kind) {
    SoftProducer::Get().Register(this);
}

SoftModule::~SoftModule() {
    SoftProducer::Get().Unregister(this);
}

}  // namespace LxSoftProducer
