// Decode time of every linear fuzz input by image area: each input's options and image go through the
// fuzz target's call sequence on one decoder, and each band of areas prints its median, its worst input
// and the ratio of the two (no input may take more than about 20 times the median of its size).
//
//   linear_fuzz_times [--each] [--repeat N] [FOLDER...]
//
// Without folders it reads the committed inputs (fuzz/corpus/linear and fuzz/slow/linear); folders add
// the inputs of a campaign's corpus. Each input is decoded N times (default 3) and keeps its fastest
// time (the thread's CPU time), so that a busy machine disturbs the table less. --each prints one line per
// input as well, with a hash of everything the decode reported, so that two builds can be compared input by
// input.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/fuzz_input.h"
#include "bench_support.h"
#include "zembra/linear.h"

namespace {

struct Timed {
    std::string name;
    int rows;
    int cols;
    double ms;
    uint64_t results; // hash of everything the decode reported
    int count;        // symbols reported
    int rejReason;
};

// Upper ends of the area bands, in pixels (the largest fuzz image is 256 x 256).
constexpr long kBandEnds[] = {1024, 4096, 16384, 65536};

std::vector<zb::FuzzInput> folderInputs(const std::string& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<zb::FuzzInput> inputs;
    for (const std::filesystem::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        inputs.push_back({path.string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    return inputs;
}

struct Hash {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            value = (value ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    template <typename T> void add(const T& v) { bytes(&v, sizeof v); }
};

// What a decode reported: its answer, the image information and every field of every record but the
// addresses (the texts are hashed instead).
uint64_t hashResults(int answer, void* options) {
    Hash h;
    h.add(answer);
    const TL_ImageInfo* info = GetL_ImageInfo(options);
    if (info == nullptr) return h.value;
    h.add(*info);
    for (int i = 0; i < info->Count; ++i) {
        const TL_Info* r = GetL_Info(options, i);
        if (r == nullptr) continue;
        h.add(r->RReason);
        h.add(r->Rects);
        h.add(r->Btype);
        h.add(r->BestLine);
        h.add(r->Length);
        h.bytes(r->ResDecode - 3, static_cast<size_t>(r->Length) + 3);
        for (const LINEAR_SCAN_LINE& l : r->ScanLine) {
            for (unsigned short v : {l.X1, l.Y1, l.X2, l.Y2})
                h.add(v);
            for (unsigned char v : {l.Best, l.QuietZoneOk, l.CheckSumOk, l.Length})
                h.add(v);
            if (l.Text != nullptr) h.bytes(l.Text, l.Length);
        }
        h.add(r->Quality);
        if (r->BarInfo != nullptr) h.add(*r->BarInfo);
    }
    return h.value;
}

// CPU time of the calling thread: a busy machine delays a decode but does not add to it.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The fuzz target's calls on one input, timed from the options to the last record read.
Timed decodeOnce(void* decoder, const zb::FuzzInput& input) {
    zfuzz::Input in(input.bytes.data(), input.bytes.size());
    const double start = threadMs();
    const TL_OptMode o = in.optionRecord<TL_OptMode>();
    const int addition = in.optionInt();
    zfuzz::Input::Image image = in.image();
    void* options = Create_L_Options(decoder, o);
    Set_L_Addition_Option(options, 1000, addition);
    const int answer = Decode_L_Bits(options, image.rows, image.cols, image.rowPointers.data());
    const TL_ImageInfo* info = GetL_ImageInfo(options);
    for (int i = 0; info != nullptr && i < info->Count; ++i)
        GetL_Info(options, i);
    const double ms = threadMs() - start;
    const uint64_t results = hashResults(answer, options);
    const int count = info != nullptr ? info->Count : -1, rejReason = info != nullptr ? info->RejReason : -1;
    Delete_L_Options(options);
    return {input.name, image.rows, image.cols, ms, results, count, rejReason};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    bool each = false;
    int repeat = 3;
    std::vector<zb::FuzzInput> inputs;
    bool folders = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--each") == 0) {
            each = true;
        } else if (std::strcmp(argv[a], "--repeat") == 0 && a + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++a]));
        } else {
            std::vector<zb::FuzzInput> more = folderInputs(argv[a]);
            inputs.insert(inputs.end(), more.begin(), more.end());
            folders = true;
        }
    }
    if (!folders) inputs = zb::fuzzInputs("linear");

    Connect_Total_Decoder();
    void* decoder = Connect_L_Decoder(0, 0);
    std::vector<Timed> times;
    for (const zb::FuzzInput& input : inputs) {
        Timed best = decodeOnce(decoder, input);
        for (int r = 1; r < repeat; ++r)
            best.ms = std::min(best.ms, decodeOnce(decoder, input).ms);
        times.push_back(best);
        if (each)
            std::printf("%s %dx%d %.3f ms read %d reason %d results %016llx\n", best.name.c_str(), best.cols,
                        best.rows, best.ms, best.count, best.rejReason,
                        static_cast<unsigned long long>(best.results));
    }
    Disconnect_L_Decoder(decoder);

    std::printf("%-14s %6s %10s %10s %7s  %s\n", "area (px)", "inputs", "median ms", "worst ms", "ratio",
                "worst input");
    long from = 0;
    for (long end : kBandEnds) {
        std::vector<double> ms;
        const Timed* worst = nullptr;
        for (const Timed& t : times) {
            const long area = static_cast<long>(t.rows) * t.cols;
            if (area <= from || area > end) continue;
            ms.push_back(t.ms);
            if (worst == nullptr || t.ms > worst->ms) worst = &t;
        }
        if (worst != nullptr) {
            const double m = median(ms);
            std::printf("%6ld-%-7ld %6zu %10.3f %10.3f %7.1f  %s (%dx%d)\n", from + 1, end, ms.size(), m,
                        worst->ms, m > 0 ? worst->ms / m : 0, worst->name.c_str(), worst->cols, worst->rows);
        }
        from = end;
    }
    return 0;
}
