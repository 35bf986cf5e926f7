#pragma once

// Names of the instances of parameterised tests made from the descriptions of their cases.
#include <cctype>
#include <string>

namespace LxTest {

// A test name of a case's description: "a silent device" gives "ASilentDevice".
inline std::string CaseName(const char* text) {
    std::string name;
    bool upper = true;
    for (const char* p = text; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// Names the instances of a table of cases (with a name member) after them:
// INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(kCases), LxTest::NamedAfterCase()).
struct NamedAfterCase {
    template <class Info>
    std::string operator()(const Info& info) const {
        return CaseName(info.param.name);
    }
};

}  // namespace LxTest
