#include "DynamicDevice.h"

#include "DynamicFactory.h"
#include "DynamicPort.h"
#include "GenApi/NodeMapRef.h"
#include "GenParameterArrayManager.h"
#include "LxGenParameterArray.h"
#include "WdUtilsLib/IRegisterMap.h"

namespace LxGenICamLib {

DynamicDevice::~DynamicDevice() {
    Release();
}

QoUtilsLib::Result DynamicDevice::Create(DynamicFactory& factory) {
    Release();
    return factory.Create(&m_array, &m_nodeMap, &m_port, &m_registerMap);
}

void DynamicDevice::Release() {
    delete m_nodeMap;
    m_nodeMap = nullptr;
    if (m_array) {
        GenParameterArrayManager::Clear(m_array);
        delete m_array;
        m_array = nullptr;
    }
    // The factory's port is always a DynamicPort; IPort itself cannot be deleted.
    delete static_cast<DynamicPort*>(m_port);
    m_port = nullptr;
    delete m_registerMap;
    m_registerMap = nullptr;
}

}  // namespace LxGenICamLib
