#pragma once

// Runs the example program zembra-decode as a user does and reads back what it printed.

#include <string>
#include <vector>

#include "image_io.h"

namespace dt {

// One line of the program's output.
struct Record {
    std::string family;
    std::string identifier;
    std::string text;
};

struct ToolRun {
    int exitCode = -1;
    std::vector<Record> records;
    std::string errors; // what the program wrote to stderr beyond its "no symbol found" line
};

// Runs the program with `args` (already quoted where needed) on the image file at `path`.
ToolRun runOnFile(const std::string& path, const std::string& args = "");

// Writes `image` as a PGM file into the build folder and runs the program on it.
ToolRun runOnImage(const zembra_tools::GrayImage& image, const std::string& args = "");

// "family identifier text" of each record, one a line, for failure messages.
std::string describe(const ToolRun& run);

} // namespace dt
