#pragma once

#include <string>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace LxTool {

// "beginner", "expert", "guru" or "invisible", in any case; false for another word.
bool ParseVisibility(const std::string& given, GenApi::EVisibility& level);

// Which features a walk describes.
struct WalkFilter {
    // Features and categories above this level are left out, with everything under them.
    GenApi::EVisibility level = GenApi::Invisible;
    // Only this category and what lies under it; "" for the whole tree and the features outside it.
    std::string category;
};

// Every feature of the device, each once, in the order of the category tree from Root (a category
// before what it holds), then the parameters that no category holds; their values read ahead
// together. The one place where a walk over all features starts: `tree --json`, the browser's list
// and its refresh after a write. NOT_FOUND when the filter names a category that the device does
// not have.
LxResult DescribeFeatures(LxGenParameterArray& array, const WalkFilter& filter,
                          std::vector<LxFeatureInfo>& features);

// The features of those names that the device has, in that order, their values read ahead
// together.
void DescribeNamed(LxGenParameterArray& array, const std::vector<LxString>& names,
                   std::vector<LxFeatureInfo>& features);

// The JSON array of the features' objects.
std::string FeatureListJson(const std::vector<LxFeatureInfo>& features);

}  // namespace LxTool
