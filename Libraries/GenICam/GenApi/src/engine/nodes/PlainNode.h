#pragma once

#include "engine/Node.h"

namespace GenApi {
namespace Impl {

// A node without a value (also the deprecated kinds).
class PlainNode : public Node {
public:
    using Node::Node;
};

}  // namespace Impl
}  // namespace GenApi
