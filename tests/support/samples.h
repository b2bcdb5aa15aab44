#pragma once

#include <map>
#include <string>
#include <vector>

namespace zt {

// One photo of the shared regression set with what its symbol holds.
struct Sample {
    std::string imagePath;
    std::string expected;                       // NAME.txt or NAME.bin; a structured-append part carries its group's data
    std::map<std::string, std::string> facts;   // NAME.result.txt key=value lines
};

// The images of one folder of the regression set (e.g. "qrcode-1"), sorted by name;
// empty when the set is not beside the checkout.
std::vector<Sample> loadSamples(const std::string& folder);

}
