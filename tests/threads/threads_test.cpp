// Separate decoders decode at the same time on different threads. Each thread owns its decoders and
// handles; the library's process-wide state (the registry of live handles, the initialisation flag)
// is shared. Built a second time with ThreadSanitizer by test.sh.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/family_calls.h"
#include "zembra/zembra.h"

namespace {

using zt::FamilyCalls;

constexpr int kRounds = 3; // decoders each thread makes, decodes with and frees

struct Outcome {
    int decoded = 0;    // decodes that read the expected text
    int refused = 0;    // calls on a deleted handle that were refused as they should be
    int unexpected = 0; // anything else
};

// One thread's life: connect, make and drop handles, decode, disconnect, several times over. Nothing
// waits for the other threads: the memory of a handle freed here may meanwhile become another thread's
// new handle, and the freed handle must still be refused rather than reach that thread's object.
void work(const FamilyCalls& f, const zembra_tools::GrayImage& symbol, const std::string& text,
          Outcome& out) {
    const std::string read = f.readText != nullptr ? f.readText(text) : text;
    zembra_tools::GrayImage image = symbol;
    for (int round = 0; round < kRounds; ++round) {
        Connect_Total_Decoder();
        void* decoder = f.connect(symbol.height, symbol.width);
        void* options = decoder != nullptr ? f.createOptions(decoder) : nullptr;
        void* spare = decoder != nullptr ? f.createOptions(decoder) : nullptr;
        if (options == nullptr || spare == nullptr) {
            ++out.unexpected;
            if (decoder != nullptr) f.disconnect(decoder);
            continue;
        }
        f.deleteOptions(spare);
        // Made at once on the same thread, the successor usually takes the spare's memory.
        void* successor = f.createOptions(decoder);
        image = symbol;
        if (f.decode(options, image) > 0 && f.firstText(options) == read)
            ++out.decoded;
        else
            ++out.unexpected;
        if (f.decode(spare, image) == f.invalidDecode && f.symbolCount(spare) == -1 &&
            f.symbolCount(successor) >= 0)
            ++out.refused;
        else
            ++out.unexpected;
        f.deleteOptions(successor);
        f.disconnect(decoder);
        if (f.optionsOutliveDecoder) {
            // These options handles decode on after their decoder is gone, until deleted.
            image = symbol;
            if (f.decode(options, image) > 0 && f.firstText(options) == read) f.deleteOptions(options);
        }
        if (f.decode(options, image) == f.invalidDecode)
            ++out.refused;
        else
            ++out.unexpected;
    }
}

void runThreads(const std::vector<const FamilyCalls*>& perThread) {
    std::vector<zembra_tools::GrayImage> symbols;
    std::vector<std::string> texts;
    for (size_t t = 0; t < perThread.size(); ++t) {
        texts.push_back("THREAD-" + std::to_string(t));
        symbols.push_back(perThread[t]->drawSymbol(texts.back()));
    }
    std::vector<Outcome> outcomes(perThread.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < perThread.size(); ++t)
        threads.emplace_back(work, std::cref(*perThread[t]), std::cref(symbols[t]), std::cref(texts[t]),
                             std::ref(outcomes[t]));
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < perThread.size(); ++t) {
        SCOPED_TRACE(std::string(perThread[t]->name) + " thread " + std::to_string(t));
        EXPECT_EQ(outcomes[t].decoded, kRounds);
        EXPECT_EQ(outcomes[t].refused, 2 * kRounds);
        EXPECT_EQ(outcomes[t].unexpected, 0);
    }
}

class OneFamilyThreads : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(OneFamilyThreads, SeparateDecodersDecodeTogether) {
    const FamilyCalls& f = zt::readers()[std::get<0>(GetParam())];
    runThreads(std::vector<const FamilyCalls*>(std::get<1>(GetParam()), &f));
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, OneFamilyThreads,
                         ::testing::Combine(::testing::Range<size_t>(0, zt::readers().size()),
                                            ::testing::Values(2, 8)),
                         [](const ::testing::TestParamInfo<OneFamilyThreads::ParamType>& info) {
                             return std::string(zt::readers()[std::get<0>(info.param)].name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "threads";
                         });

// Every reader at once, two threads each.
TEST(MixedFamilyThreads, EveryFamilyDecodesBesideTheOthers) {
    std::vector<const FamilyCalls*> perThread;
    for (const FamilyCalls& f : zt::readers()) {
        perThread.push_back(&f);
        perThread.push_back(&f);
    }
    runThreads(perThread);
}

} // namespace
