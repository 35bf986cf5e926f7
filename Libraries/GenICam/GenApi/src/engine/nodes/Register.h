#pragma once

#include "engine/nodes/RegisterBase.h"

namespace GenApi {
namespace Impl {

class RegisterNode : public RegisterBase {
public:
    using RegisterBase::RegisterBase;
};

}  // namespace Impl
}  // namespace GenApi
