#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace LxTool {

// Prints rows as columns, each as wide as its widest cell and two spaces apart; the first row
// is the heading.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace LxTool
