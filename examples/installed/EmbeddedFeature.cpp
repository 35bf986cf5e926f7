// Opens the description built into this program (resource 1) and prints one feature.
// Usage: embedded_feature <feature>
#include <cstdio>
#include <map>

#include "LxGenICam.h"

class DevicePort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        for (int64_t i = 0; i < length; ++i)
            static_cast<uint8_t*>(buffer)[i] = m_memory[address + i];
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        for (int64_t i = 0; i < length; ++i)
            m_memory[address + i] = static_cast<const uint8_t*>(buffer)[i];
    }

private:
    std::map<int64_t, uint8_t> m_memory;
};

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <feature>\n", argv[0]);
        return 2;
    }
    DevicePort port;
    LxGenICamLib::NodeMapFactory factory;
    GenApi::CNodeMapRef* nodeMap = factory.CreateResource(nullptr, 1, &port);
    if (!nodeMap) {
        std::fprintf(stderr, "the built-in description does not load\n");
        return 1;
    }
    LxGenParameterArray parameters;
    LxGenICamLib::GenParameterArrayManager::Build(&parameters, nodeMap->_Ptr, &port);
    LxString value;
    LxResult result = parameters.Get(LxString(argv[1])) ? parameters.Get(LxString(argv[1]))->ToString(value)
                                                        : LxResult(LxResultCode::NOT_FOUND);
    if (result.IsOK())
        std::printf("%s = %s\n", argv[1], value.GetAscii());
    else
        std::fprintf(stderr, "%s: %s\n", argv[1], result.GetDescription().GetAscii());
    delete nodeMap;
    LxGenICamLib::GenParameterArrayManager::Clear(&parameters);
    return result.IsOK() ? 0 : 1;
}
