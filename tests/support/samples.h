#pragma once

#include <functional>
#include <map>
#include <ostream>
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

// Bytes of a symbol that holds Latin-1 text, widened to UTF-8 as the sample set records text.
std::string latin1ToUtf8(const std::string& bytes);

// One folder of the set with the least number read at 0, 90, 180 and 270 degrees.
struct PhotoFloor {
    const char* folder;
    int minimumRead[4];
};
void PrintTo(const PhotoFloor& floor, std::ostream* os);
// A test name for the folder ("qrcode-1" gives "qrcode_1").
std::string photoFloorName(const PhotoFloor& floor);

// What a family decoded from one photo: the text as a failure message shows it, and whether it is the
// photo's recorded data.
struct PhotoRead {
    std::string text;
    bool same;
};
using PhotoReader =
    std::function<std::vector<PhotoRead>(const zembra_tools::GrayImage& image, const Sample& sample)>;

// Reads every photo of the floor's folder at each quarter turn: each decoded text that is not the photo's
// data fails the test (a misread), and so does a turn that reads fewer than its floor. False when the
// folder is not beside the checkout (nothing was checked).
bool expectPhotoFloor(const PhotoFloor& floor, const PhotoReader& read);

// Reads every image of a folder of photos without symbols (e.g. "falsepositives-1"): each one the
// family reads something from fails the test. False when the folder is not beside the checkout.
bool expectNothingRead(const std::string& folder,
                       const std::function<bool(const zembra_tools::GrayImage& image)>& readsSomething);

} // namespace zt
