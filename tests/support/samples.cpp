/*
 * Loads the shared photo regression set from folders under ZEMBRA_SAMPLES_DIR and checks readers
 * against it with GoogleTest expectations. loadSamples pairs each PNG with its expected data and
 * key=value facts. expectPhotoFloor reads every sample at four quarter turns and counts exact
 * reads per turn against the floor. sampleImages feeds expectNothingRead, which fails each image a
 * reader finds something in. A missing folder gives empty lists and a false return, so callers can
 * tell that nothing was checked.
 */
#include "support/samples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace zt {
namespace {

// Binary mode keeps .bin data byte for byte; false only when the file cannot be opened.
bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Each line splits at its first '=', so a value may itself hold '='. Lines without one are
// skipped, a repeated key keeps its last value, and a missing file gives an empty map.
std::map<std::string, std::string> readFacts(const fs::path& path) {
    std::map<std::string, std::string> facts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

} // namespace

std::vector<Sample> loadSamples(const std::string& folder) {
    std::vector<Sample> samples;
    fs::path dir = fs::path(ZEMBRA_SAMPLES_DIR) / folder;
    std::error_code ec;
    // A folder absent from the checkout is not an error: the list is empty.
    if (!fs::is_directory(dir, ec)) return samples;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        Sample s;
        s.imagePath = entry.path().string();
        fs::path stem = entry.path();
        stem.replace_extension();
        // The .txt file wins over the .bin file when both exist.
        if (!readFile(fs::path(stem.string() + ".txt"), s.expected) &&
            !readFile(fs::path(stem.string() + ".bin"), s.expected)) {
            // Part N of a structured-append set GROUP-N.png carries the data of GROUP.txt.
            std::string name = stem.filename().string();
            // Example: abc-2.png with no abc-2.txt or abc-2.bin takes its data from abc.txt; an
            // image with none of these is left out.
            auto dash = name.rfind('-');
            if (dash == std::string::npos ||
                !readFile(stem.parent_path() / (name.substr(0, dash) + ".txt"), s.expected))
                continue;
        }
        s.facts = readFacts(fs::path(stem.string() + ".result.txt"));
        samples.push_back(std::move(s));
    }
    // Directory order is unspecified, so the list is sorted for a stable test order.
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.imagePath < b.imagePath; });
    return samples;
}

std::vector<std::string> sampleImages(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    // The error_code overload turns a missing folder into an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(fs::path(ZEMBRA_SAMPLES_DIR) / folder, ec))
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

zembra_tools::GrayImage quarterTurns(const zembra_tools::GrayImage& image, int turns) {
    zembra_tools::GrayImage out = image;
    // Each turn moves pixel (row r, col c) to row c, column height - 1 - r, a clockwise quarter
    // turn. Example: in a 3-wide, 2-high image the top-left pixel goes to row 0, column 1, the new
    // top-right corner. Zero turns returns a copy.
    for (int t = 0; t < turns; ++t) {
        zembra_tools::GrayImage next;
        next.width = out.height;
        next.height = out.width;
        next.pixels.resize(out.pixels.size());
        for (int r = 0; r < out.height; ++r)
            for (int c = 0; c < out.width; ++c)
                next.row(c)[out.height - 1 - r] = out.row(r)[c];
        out = std::move(next);
    }
    return out;
}

std::string latin1ToUtf8(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
        if (u < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

void PrintTo(const PhotoFloor& floor, std::ostream* os) {
    *os << floor.folder;
}

std::string photoFloorName(const PhotoFloor& floor) {
    std::string name = floor.folder;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

bool expectPhotoFloor(const PhotoFloor& floor, const PhotoReader& read) {
    const std::vector<Sample> samples = loadSamples(floor.folder);
    if (samples.empty()) return false;
    // minimumRead is indexed by the turn count, so entry 1 is the floor at 90 degrees. A photo
    // that fails to load adds a failure and is skipped, so it counts as unread.
    for (int turns = 0; turns < 4; ++turns) {
        int same = 0;
        for (const Sample& sample : samples) {
            zembra_tools::GrayImage image;
            std::string error;
            if (!zembra_tools::loadGray(sample.imagePath, image, error)) {
                ADD_FAILURE() << error;
                continue;
            }
            for (const PhotoRead& decoded : read(quarterTurns(image, turns), sample)) {
                EXPECT_TRUE(decoded.same)
                    << sample.imagePath << " at " << 90 * turns << " degrees read \"" << decoded.text << "\"";
                // Only exact reads count towards the floor; a misread both fails and adds nothing.
                same += decoded.same ? 1 : 0;
            }
        }
        EXPECT_GE(same, floor.minimumRead[turns])
            << floor.folder << " at " << 90 * turns << " degrees of " << samples.size();
    }
    return true;
}

bool expectNothingRead(const std::string& folder,
                       const std::function<bool(const zembra_tools::GrayImage& image)>& readsSomething) {
    const std::vector<std::string> paths = sampleImages(folder);
    if (paths.empty()) return false;
    for (const std::string& path : paths) {
        zembra_tools::GrayImage image;
        std::string error;
        // An unreadable image is reported as a failure but does not stop the remaining images.
        if (!zembra_tools::loadGray(path, image, error)) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_FALSE(readsSomething(image)) << path;
    }
    return true;
}

} // namespace zt
