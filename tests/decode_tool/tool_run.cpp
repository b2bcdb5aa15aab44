/*
 * Runs the zembra-decode program through the shell and turns its output into records. runOnImage
 * writes the image to a PGM work file and hands it to runOnFile, which sends stderr to a second
 * work file, reads stdout through popen, splits it into lines and tab fields, and keeps every
 * stderr line but the "no symbol found" one. Both work files are named by process id and removed
 * after each run, so concurrent calls within one process would share them.
 */
#include "tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/image_write.h"

namespace fs = std::filesystem;

namespace dt {

namespace {

// Files of this test process: test shards run side by side in one folder.
fs::path workFile(const std::string& suffix) {
    return fs::path(ZEMBRA_TOOL_WORK_DIR) / ("decode_tool_" + std::to_string(getpid()) + suffix);
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    // getline yields no empty field after a final separator, so output ending in a newline adds no
    // empty record.
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

} // namespace

ToolRun runOnFile(const std::string& path, const std::string& args) {
    const fs::path errorFile = workFile(".err");
    const std::string command =
        "'" ZEMBRA_DECODE_TOOL "' " + args + " '" + path + "' 2>'" + errorFile.string() + "'";
    ToolRun run;
    FILE* out = popen(command.c_str(), "r");
    // If popen fails, the run keeps exitCode -1 and no records.
    if (!out) return run;
    std::string printed;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        printed.append(buffer, n);
    const int status = pclose(out);
    // A program ended by a signal reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : split(printed, '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        // Missing identifier or text fields become empty strings.
        run.records.push_back({fields.size() > 0 ? fields[0] : line, fields.size() > 1 ? fields[1] : "",
                               fields.size() > 2 ? fields[2] : ""});
    }
    std::ifstream errors(errorFile);
    std::string line;
    while (std::getline(errors, line))
        if (line.rfind("zembra-decode: no symbol found in ", 0) != 0) run.errors += line + "\n";
    fs::remove(errorFile);
    return run;
}

ToolRun runOnImage(const zembra_tools::GrayImage& image, const std::string& args) {
    const fs::path imageFile = workFile(".pgm");
    // A failed write returns a default run, exitCode -1.
    if (!zt::writePgm(imageFile.string(), image)) return {};
    ToolRun run = runOnFile(imageFile.string(), args);
    fs::remove(imageFile);
    return run;
}

std::string describe(const ToolRun& run) {
    std::string out;
    for (const Record& r : run.records)
        out += r.family + " " + r.identifier + " " + r.text + "\n";
    return out + run.errors;
}

} // namespace dt
