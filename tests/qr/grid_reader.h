#pragma once

// Reads a libzint module matrix through the codec's stages, as if the grid had been sampled from an
// image: format information, unmasking, codeword extraction with Reed-Solomon, and the parser.

#include "qr/TQRDecoder.h"
#include "qr/bch.h"
#include "qr/reed_solomon.h"
#include "support/symbol.h"

#include <memory>
#include <string>
#include <vector>

namespace qrtest {

inline std::u16string widen(const std::string& s) {
    std::u16string out;
    for (unsigned char c : s)
        out += static_cast<char16_t>(c);
    return out;
}

// Systematic Reed-Solomon block: the polynomial data x^r + (data x^r mod g_r), data codewords highest.
// Returned with c[0] the lowest power, as the decoder takes it.
inline std::vector<uint8_t> rsEncodeBlock(const std::vector<uint8_t>& data, int r) {
    const int k = static_cast<int>(data.size()), n = k + r;
    std::vector<uint8_t> c(n, 0);
    for (int m = 0; m < k; ++m)
        c[n - 1 - m] = data[m];
    std::vector<uint8_t> g(r + 1), q(n), rem(r + 1);
    GFPolinom(g.data(), r);
    int degQ = 0, degRem = 0;
    GFPolinomDivideSimpleQR(n - 1, c.data(), g.data(), n - 1, r, q.data(), rem.data(), degQ, degRem);
    for (int i = 0; i < r; ++i)
        c[i] = rem[i];
    return c;
}

class GridReader {
  public:
    GridReader() : decoder_(std::make_unique<TQRDecoder>(0, 0)) {}

    TQRDecoder& decoder() { return *decoder_; }
    Proection& block() { return *decoder_->block; }

    // QR Code: version from the size, function patterns, format, unmasking and codewords; the stage
    // code of the first step that fails.
    int readQR(const zt::ModuleMatrix& m) {
        load(m, false);
        block().Version = (m.rows - 17) / 4;
        decoder_->makeStandard();
        const int format = decoder_->definMaskLevel(0);
        if (format != 0) return format;
        decoder_->buildMaskPatterns();
        return decoder_->getStreamData();
    }

    // Micro QR: the format is read straight from its modules, as the image reader does.
    int readMicro(const zt::ModuleMatrix& m) {
        load(m, true);
        uint8_t bits[15], data = 0;
        int word = 0, res = 0;
        for (int bit = 0; bit < 15; ++bit)
            word |= (bit < 8 ? m.at(bit + 1, 8) : m.at(8, 15 - bit)) << bit;
        word ^= 0x4445;
        for (int i = 0; i < 15; ++i)
            bits[i] = static_cast<uint8_t>((word >> i) & 1);
        if (BCH_15_5_DeCodeF(5, 10, bits, data, res) < 0) return 3;
        decoder_->buildProectionMicro(data);
        decoder_->makeStandardMicro();
        decoder_->buildMaskPatternsMicro();
        return decoder_->getStreamData();
    }

    // Parses the corrected codewords; the parser's answer and the text with its identifier.
    int parse(std::u16string& text) {
        const int r = decoder_->decodeData();
        text.assign(block().TextUnits, block().TextUnits + block().TextLength);
        return r;
    }

    // Modules of codeword i (placement order) after a read.
    std::vector<ModuleCell> modulesOf(int i) {
        return std::vector<ModuleCell>(block().BitCells + 8 * i, block().BitCells + 8 * i + 8);
    }

  private:
    void load(const zt::ModuleMatrix& m, bool micro) {
        Proection& p = block();
        p.Dim = m.rows;
        for (int r = 0; r < m.rows && r < MaxProectionRowCount; ++r)
            for (int c = 0; c < m.cols && c < MaxProectionRowCount; ++c)
                p.Grid[r][c] = m.at(r, c) ? 1 : 0;
        decoder_->microMode = micro ? 1 : 0;
        decoder_->mirrorFirst = 0;
        decoder_->mirrorLast = 0;
    }

    std::unique_ptr<TQRDecoder> decoder_;
};

inline void flip(zt::ModuleMatrix& m, const ModuleCell& cell) {
    uint8_t& module = m.dark[static_cast<size_t>(cell.row) * m.cols + cell.col];
    module = module ? 0 : 1;
}

} // namespace qrtest
