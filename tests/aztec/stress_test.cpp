// Outside input the decoder must survive: noise, symbols with random modules flipped, and symbols cut
// or squeezed into small images. Every decode answers one of its statuses and, on success, the text
// it read is the one encoded.
#include <random>
#include <string>

#include "aztec_read.h"

namespace {

// Any status other than these five fails the stress tests.
bool KnownStatus(int status) {
    return status == 1 || status == 0 || status == AZ_NotFound_Error || status == AZ_Mode_RS_Error ||
           status == AZ_Data_RS_Error;
}

// Forty symbols of versions 1 to 20 get 0 to a quarter of their modules flipped. An index drawn
// twice flips back, so the real damage can be smaller. They are drawn at 2.5 to 5.5 pixels per
// module at any whole angle. A success must give exactly the encoded text.
TEST(Stress, RandomlyDamagedSymbols) {
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        const int version = 1 + static_cast<int>(rng() % 20);
        const std::string data = "STRESS " + std::to_string(round);
        zt::ModuleMatrix m = zt::encodeOrFail(azt::spec(data, version));
        const int flips = static_cast<int>(rng() % (m.dark.size() / 4 + 1));
        for (int i = 0; i < flips; ++i)
            m.dark[rng() % m.dark.size()] ^= 1;
        zt::Placement p;
        p.moduleSize = 2.5f + static_cast<float>(rng() % 4);
        p.angle = static_cast<float>(rng() % 360);
        p.quietZone = 1;
        const azt::Read r = azt::renderAndRead(m, p);
        EXPECT_TRUE(KnownStatus(r.run.returned)) << round << ": " << r.run.returned;
        EXPECT_TRUE(r.run.returned != 1 || r.run.text == data) << round << " read " << r.run.text;
    }
}

// Images of 1 to 300 pixels per side get a random gray background, a module size of 1 to 5 pixels
// and noise of 0 to 79. The symbol origin lies anywhere from the image's edge to its far side, so
// the symbol may be cut or lie mostly outside. Seeding the noise with the round keeps each run the
// same.
TEST(Stress, NoiseAndFragmentsOfAnySize) {
    std::mt19937 rng(23);
    const zt::ModuleMatrix m = zt::encodeOrFail(azt::spec("FRAGMENT", 8));
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + static_cast<int>(rng() % 300);
        const int height = 1 + static_cast<int>(rng() % 300);
        zt::Canvas canvas(width, height, static_cast<int>(rng() % 256));
        zt::Placement p;
        p.moduleSize = 1 + static_cast<float>(rng() % 5);
        p.x = static_cast<float>(rng() % (width + 1));
        p.y = static_cast<float>(rng() % (height + 1));
        p.angle = static_cast<float>(rng() % 360);
        canvas.place(m, p);
        zt::Finish f;
        f.noise = static_cast<float>(rng() % 80);
        f.seed = round;
        const zt::AztecRun run = zt::runAztec(canvas.finish(f));
        EXPECT_TRUE(KnownStatus(run.returned)) << round;
        EXPECT_TRUE(run.returned != 1 || run.text == "FRAGMENT") << round << " read " << run.text;
    }
}

} // namespace
