#pragma once

// Shared pieces of the DataBar tests: libzint symbols, the element widths of their rows, and one
// DataBar decoder run on them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "support/symbol.h"

namespace dbt {

// libzint's module grid of a DataBar symbol: GS1 data written with bracketed AIs, or the 13 digits of
// an item number (DataBar-14 and Limited).
inline zt::ModuleMatrix symbol(int symbology, const std::string& data, int columns = 0) {
    zt::SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = data;
    spec.inputMode = data[0] == '[' ? GS1_MODE : DATA_MODE;
    spec.option2 = columns;
    return zt::encodeOrFail(spec);
}

// The text the library writes for bracketed GS1 data: the AIs and data without brackets.
inline std::string plain(const std::string& data) {
    std::string out;
    for (char c : data)
        if (c != '[' && c != ']') out += c;
    return out;
}

// Element widths of matrix row `row`, from its first dark module to its last, `module` pixels each.
inline std::vector<float> rowWidths(const zt::ModuleMatrix& m, int row, float module = 3) {
    std::vector<float> w;
    int c = 0;
    while (c < m.cols && !m.at(row, c))
        ++c;
    int last = m.cols - 1;
    while (last > c && !m.at(row, last))
        --last;
    while (c <= last) {
        const bool dark = m.at(row, c);
        int run = 0;
        while (c <= last && m.at(row, c) == dark) {
            ++run;
            ++c;
        }
        w.push_back(static_cast<float>(run) * module);
    }
    return w;
}

// The distinct rows of a stacked symbol, top first, each once (separator patterns included).
inline std::vector<std::vector<float>> distinctRows(const zt::ModuleMatrix& m, float module = 3) {
    std::vector<std::vector<float>> rows;
    for (int r = 0; r < m.rows; ++r) {
        std::vector<float> w = rowWidths(m, r, module);
        if (rows.empty() || rows.back() != w) rows.push_back(w);
    }
    return rows;
}

// A decoder holding `widths` (last first when `reverse`) as the line's saved and current widths.
inline std::unique_ptr<T_L_Decoder> decoderWith(const std::vector<float>& widths, bool reverse = false,
                                                std::unique_ptr<T_L_Decoder> d = nullptr) {
    if (!d) {
        d = std::make_unique<T_L_Decoder>();
        d->ParamQ = 1;
        d->TypeMask = kDataBarMask;
        std::fill(d->RSSRowKeys, d->RSSRowKeys + kRssKeys, -2);
    }
    d->ElemCount = static_cast<int>(widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
        d->Widths[i] = reverse ? widths[widths.size() - 1 - i] : widths[i];
    d->savelinewid();
    return d;
}

inline std::string text(const T_L_Decoder& d) {
    return std::string(d.Text, static_cast<size_t>(d.TextLen));
}

} // namespace dbt
