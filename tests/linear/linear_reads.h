#pragma once

// Shared pieces of the linear symbology tests: libzint symbols, one symbology decoder run on element
// widths, and a symbol read through the public interface at every turn of 45 degrees.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace lt {

// libzint's module grid of `data`, 30 modules high.
inline zt::ModuleMatrix symbol(int symbology, const std::string& data, int inputMode = DATA_MODE) {
    zt::SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = data;
    spec.inputMode = inputMode;
    spec.height = 30;
    return zt::encodeOrFail(spec);
}

// What one symbology decoder made of a run of element widths.
struct WidthRead {
    int answer = 0;
    std::string text; // empty unless the answer is a type
    bool checkOk = false;
    bool reversed = false;
    int spanFirst = 0, spanLast = 0;
    float decodability = -1;
};

using WidthDecoder = int (T_L_Decoder::*)(float& decodability, bool& checkOk);

// Hands `widths` (last first when `reverse`) to a fresh decoder at full quality, lets `setup` set the
// symbology's options, and runs `decode` on them.
inline WidthRead readWidths(WidthDecoder decode, const std::vector<float>& widths, bool reverse = false,
                            int smartMode = 0, const std::function<void(T_L_Decoder&)>& setup = nullptr) {
    auto d = std::make_unique<T_L_Decoder>();
    d->SmartMode = smartMode;
    d->ParamQ = 1;
    if (setup) setup(*d);
    d->ElemCount = static_cast<int>(widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
        d->Widths[i] = reverse ? widths[widths.size() - 1 - i] : widths[i];
    WidthRead r;
    r.answer = ((*d).*decode)(r.decodability, r.checkOk);
    r.text.assign(d->Text, static_cast<size_t>(r.answer > 0 ? d->TextLen : 0));
    r.reversed = d->Reversed;
    r.spanFirst = d->SpanFirst;
    r.spanLast = d->SpanLast;
    return r;
}

// Reads a symbol's widths left to right and right to left: both give `answer`, `text` and `checkOk`,
// and each tells which way it went.
inline void expectBothWays(const std::function<WidthRead(bool reverse)>& read, int answer,
                           const std::string& text, bool checkOk) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "right to left" : "left to right");
        const WidthRead r = read(reverse);
        EXPECT_EQ(r.answer, answer);
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.checkOk, checkOk);
        EXPECT_EQ(r.reversed, reverse);
    }
}

struct TurnedRun {
    int angle;
    zt::LinearRun run;
};

// The symbol turned by 0, 45, ..., 315 degrees (`moduleSize` pixels per module, a 12-module quiet
// zone, 6 pixels of paper around), each image read by the whole call sequence with `options`.
inline std::vector<TurnedRun> readAllAround(const zt::ModuleMatrix& m, float moduleSize,
                                            const zt::Finish& finish = zt::Finish(),
                                            const TL_OptMode& options = zt::linearDefaults()) {
    std::vector<TurnedRun> runs;
    for (int angle = 0; angle < 360; angle += 45) {
        zt::Placement p;
        p.moduleSize = moduleSize;
        p.quietZone = 12;
        p.angle = static_cast<float>(angle);
        zt::Rendered r = zt::renderAlone(m, p, finish, 6);
        runs.push_back({angle, zt::runLinear(r.image, options)});
    }
    return runs;
}

} // namespace lt
