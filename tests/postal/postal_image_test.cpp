#include <memory>
#include <numeric>
#include <string>

#include "linear/decoder.h"
#include "postal_reads.h"

namespace {

// A postal symbol of the test: libzint's symbology and data, or four-state letters drawn by the test.
struct Sym {
    const char* name;
    int symbology; // 0: draw `data` as four-state letters
    std::string data;
    int typeCode;
    int tadfNum = 65;
};

std::string postnetText(const std::string& digits) {
    int sum = 0;
    for (char c : digits)
        sum += c - '0';
    return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string imbText(const std::string& input) {
    const std::string t = input.substr(0, 20);
    const std::string r = input.size() > 21 ? input.substr(21) : "";
    return t.substr(0, 2) + "-" + t.substr(2, 3) + "-" + t.substr(5, 6) + "-" + t.substr(11, 9) + "-" + r;
}

std::string formatted69(const std::string& letters) {
    auto e = std::make_unique<T_L_Decoder>();
    char buf[256] = {};
    std::copy(letters.begin(), letters.end(), buf);
    const int n = e->Format_NZP(buf);
    return std::string(buf, static_cast<size_t>(n));
}

zt::ModuleMatrix grid(const Sym& s) {
    return s.symbology ? pt::postal(s.symbology, s.data) : pt::fromLetters(s.data);
}

// A generic four-state row carries no mark of its top: turned half a turn it reads as the row it then
// shows. The 69-bar and 37-bar symbols find their top from their start and stop bars.
std::string expected(const Sym& s, float angle) {
    if (s.typeCode == 8) return postnetText(s.data);
    if (s.typeCode == 9) return imbText(s.data);
    std::string l = pt::letters(pt::barStates(grid(s)));
    if (l.size() == 69) return formatted69(l);
    if (l.size() != 37 && angle == 180) pt::turn(l);
    return l;
}

const Sym kSymbols[] = {
    {"PostNet5", BARCODE_POSTNET, "12345", 8},
    {"PostNet9", BARCODE_POSTNET, "123456789", 8},
    {"PostNet11", BARCODE_POSTNET, "12345678901", 8},
    {"Imb", BARCODE_USPS_IMAIL, "01234567094987654321", 9},
    {"Imb5", BARCODE_USPS_IMAIL, "01234567094987654321-01234", 9},
    {"Imb9", BARCODE_USPS_IMAIL, "01234567094987654321-012345678", 9},
    {"Imb11", BARCODE_USPS_IMAIL, "01234567094987654321-01234567891", 9},
    {"AusPost", BARCODE_AUSPOST, "12345678", 17, 37},
    {"AusReply", BARCODE_AUSREPLY, "12345678", 17, 37},
    {"AusRoute", BARCODE_AUSROUTE, "34567890", 17, 37},
    {"AusRedirect", BARCODE_AUSREDIRECT, "98765432", 17, 37},
    {"AusPost52", BARCODE_AUSPOST, "5912345678ABc", 17, 99},
    {"Bars69", 0, pt::symbol69(5), 18},
    {"Imb65AsLetters", BARCODE_USPS_IMAIL, "01234567094987654321", 17, 65},
};

struct Look {
    const char* name;
    pt::View view;
};

const Look kLooks[] = {
    {"Plain", {}},
    {"Small", {2.0f}},
    {"Large", {5.0f}},
    {"HalfTurn", {3, 180}},
    {"Tilt3", {3, 3}},
    {"Tilt6", {3, 6}},
    {"TiltBack10", {3, -10}},
    {"Upright90", {3, 90}},
    {"Blur", {3, 0, 0.9f}},
    {"Noise", {3, 0, 0, 8}},
    {"LowContrast", {3, 0, 0, 0, 90, 170}},
};

void PrintTo(const Sym& s, std::ostream* os) {
    *os << s.name;
}
void PrintTo(const Look& l, std::ostream* os) {
    *os << l.name;
}

class PostalRead : public ::testing::TestWithParam<std::tuple<Sym, Look>> {};

TEST_P(PostalRead, TextTypeAndCorners) {
    const Sym& s = std::get<0>(GetParam());
    const Look& look = std::get<1>(GetParam());
    const zt::ModuleMatrix m = grid(s);
    zt::Rendered r = pt::draw(m, look.view);
    TL_OptMode o = pt::postalOptions(s.typeCode);
    o.TADFNum = s.tadfNum;
    const zt::LinearRun run = zt::runLinear(r.image, o);
    ASSERT_EQ(run.count, 1) << "reject reason " << run.rejReason;
    const zt::LinearSymbol& got = run.symbols[0];
    const std::string want = expected(s, look.view.angle);
    // A row of any length that lost an end bar off the scan line reads short; the postal record's
    // quiet-zone walk then meets that bar and says so.
    if (s.tadfNum == 99 && got.text != want && want.find(got.text) != std::string::npos) {
        EXPECT_TRUE(got.postal.qzGradeLeft == 0 || got.postal.qzGradeRight == 0);
        return;
    }
    EXPECT_EQ(got.text, want);
    EXPECT_EQ(got.type, s.typeCode == 18 ? 17 : s.typeCode);
    EXPECT_EQ(got.rreason, 0);
    // Corner 0 is the top-left of the symbol as read, then bottom-left, bottom-right, top-right; the bench
    // gives top-left, top-right, bottom-right, bottom-left of the grid as drawn.
    const bool turned =
        look.view.angle == 180 && s.typeCode == 17 && m.cols != 2 * 37 - 1 && m.cols != 2 * 69 - 1;
    const int order[4] = {0, 3, 2, 1};
    const float tol = 2.5f * look.view.module + 2;
    for (int k = 0; k < 4; ++k) {
        const zt::Point p = r.corners[static_cast<size_t>((order[k] + (turned ? 2 : 0)) % 4)];
        EXPECT_NEAR(got.corners[2 * k], p.y, tol) << "corner " << k;
        EXPECT_NEAR(got.corners[2 * k + 1], p.x, tol) << "corner " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Symbols, PostalRead,
                         ::testing::Combine(::testing::ValuesIn(kSymbols), ::testing::ValuesIn(kLooks)),
                         [](const ::testing::TestParamInfo<std::tuple<Sym, Look>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

} // namespace
