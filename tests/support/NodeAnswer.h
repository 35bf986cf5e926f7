#pragma once

#include <string>

#include "GenApi/GenApi.h"

namespace LxTest {

// What a node answers: its access mode and, when readable, its value (a command's none), or the
// exception met on the way. Two node maps over the same device answer the same, whatever they
// read ahead.
inline std::string NodeAnswer(GenApi::INode* node) {
    std::string answer;
    try {
        answer = std::to_string(node->GetAccessMode());
        auto* value = dynamic_cast<GenApi::IValue*>(node);
        if (value && !dynamic_cast<GenApi::ICommand*>(node) && GenApi::IsReadable(node->GetAccessMode()))
            answer += " " + std::string(value->ToString());
    } catch (const GenICam::GenericException& e) {
        answer += std::string(" ") + e.GetDescription();
    }
    return answer;
}

}  // namespace LxTest
