// The turn tables of the postal symbologies: each symbol drawn at 2 to 3.5 px per module, turned every 15
// degrees over the whole circle (the postal driver follows the row of bars at any angle), each read
// through the public interface with the options a caller selects its type with. A table reads at least
// 98% of its cases, and none reads another text or type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "linear/decoder.h"
#include "postal_reads.h"
#include "support/turn_table.h"

namespace {

struct PostalTurnSymbol {
    const char* name;
    int symbology; // 0: `data` is the letters of a four-state row drawn by the test
    std::string data;
    int typeCode;
    int tadfNum;
};

void PrintTo(const PostalTurnSymbol& s, std::ostream* os) {
    *os << s.name;
}

zt::ModuleMatrix grid(const PostalTurnSymbol& s) {
    return s.symbology ? pt::postal(s.symbology, s.data) : pt::fromLetters(s.data);
}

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

std::string expected(const PostalTurnSymbol& s) {
    if (s.typeCode == 8) return postnetText(s.data);
    if (s.typeCode == 9) return imbText(s.data);
    const std::string l = pt::letters(pt::barStates(grid(s)));
    return l.size() == 69 ? formatted69(l) : l;
}

class PostalTurnTable : public ::testing::TestWithParam<PostalTurnSymbol> {};

TEST_P(PostalTurnTable, ReadsAtEveryTurn) {
    const PostalTurnSymbol& s = GetParam();
    const zt::ModuleMatrix m = grid(s);
    ASSERT_GT(m.cols, 0);
    zt::TurnScene scene;
    scene.quietZone = 6;
    // The band search looks 24 pixels around a region's centre for the bars' dark pixels and passes over
    // a region nearer the image edge than that. A photo or scan of a piece of mail shows more of the
    // envelope than that around a label; a drawing cut 6 pixels beyond the quiet zone left the bar row
    // of a 2 px symbol (16 to 24 px tall) nearer the edge than any such image does.
    scene.margin = 24;
    TL_OptMode options = pt::postalOptions(s.typeCode);
    options.TADFNum = s.tadfNum;
    const std::string want = expected(s);
    const int type = s.typeCode == 18 ? 17 : s.typeCode;
    zt::TurnTally tally;
    for (const zt::TurnCase& c : zt::turnCases(false)) {
        zt::Rendered r = zt::renderTurned(m, c, scene);
        const zt::LinearRun run = zt::runLinear(r.image, options);
        const std::string name = zt::turnCaseName(c);
        if (run.count == 0) {
            tally.add(name, zt::TurnOutcome::Missed, "reject reason " + std::to_string(run.rejReason));
            continue;
        }
        const zt::LinearSymbol& got = run.symbols[0];
        const bool same = got.text == want && got.type == type;
        tally.add(name, same ? zt::TurnOutcome::Read : zt::TurnOutcome::Misread,
                  std::to_string(got.type) + " \"" + got.text + "\"");
    }
    tally.expectPassed(s.name);
}

// The four-state layouts are selected as a caller selects them: type 17 with the layout's bar count.
const PostalTurnSymbol kSymbols[] = {
    {"IntelligentMail", BARCODE_USPS_IMAIL, "01234567094987654321-01234", 9, 65},
    {"PostNet", BARCODE_POSTNET, "12345678901", 8, 65},
    {"FourState37", BARCODE_AUSPOST, "12345678", 17, 37},
    {"FourState69", 0, pt::symbol69(5), 17, 69},
};

INSTANTIATE_TEST_SUITE_P(Symbols, PostalTurnTable, ::testing::ValuesIn(kSymbols),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
