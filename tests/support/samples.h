#pragma once

#include <map>
#include <string>
#include <vector>

#include "image_io.h"

namespace zt {

// One photo of the shared regression set with what its symbol holds.
struct Sample {
    std::string imagePath;
    std::string expected; // NAME.txt or NAME.bin; a structured-append part carries its group's data
    std::map<std::string, std::string> facts; // NAME.result.txt key=value lines
};

// The images of one folder of the regression set (e.g. "qrcode-1"), sorted by name;
// empty when the set is not beside the checkout.
std::vector<Sample> loadSamples(const std::string& folder);

// Every image of one folder sorted by name, whatever it holds (e.g. "falsepositives-1", photos with no
// symbol); empty when the set is not beside the checkout.
std::vector<std::string> sampleImages(const std::string& folder);

// The image turned a quarter turn clockwise, `turns` times, so that each photo is also read sideways
// and upside down.
zembra_tools::GrayImage quarterTurns(const zembra_tools::GrayImage& image, int turns);

} // namespace zt
