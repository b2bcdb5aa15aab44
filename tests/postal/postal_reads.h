#pragma once

// Shared pieces of the postal tests: libzint's postal symbols drawn as photos have them and read through
// the public linear interface with one postal type selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linear/decoder.h"
#include "support/linear_run.h"
#include "support/render.h"
#include "support/symbol.h"

namespace pt {

// libzint's module grid of a postal symbol at its own height (bars one module wide, one module apart).
inline zt::ModuleMatrix postal(int symbology, const std::string& data) {
    zt::SymbolSpec spec;
    spec.symbology = symbology;
    spec.data = data;
    return zt::encodeOrFail(spec);
}

// Bar states of a four-state grid (0 tracker, 1 ascender, 2 descender, 3 full), bars on the even columns.
inline std::vector<uint8_t> barStates(const zt::ModuleMatrix& m) {
    std::vector<uint8_t> s;
    for (int c = 0; c < m.cols; c += 2)
        s.push_back(static_cast<uint8_t>(m.at(0, c) | m.at(m.rows - 1, c) << 1));
    return s;
}

inline std::string letters(const std::vector<uint8_t>& states) {
    std::string l;
    for (uint8_t s : states)
        l += "TADF"[s & 3];
    return l;
}

// A four-state grid drawn from letters in libzint's proportions: ascender 3 modules, tracker 2,
// descender 3, bars one module wide and one apart.
inline zt::ModuleMatrix fromLetters(const std::string& l) {
    zt::ModuleMatrix m;
    m.rows = 8;
    m.cols = 2 * static_cast<int>(l.size()) - 1;
    m.dark.assign(static_cast<size_t>(m.rows * m.cols), 0);
    for (size_t i = 0; i < l.size(); ++i) {
        const bool up = l[i] == 'A' || l[i] == 'F', down = l[i] == 'D' || l[i] == 'F';
        for (int r = 0; r < m.rows; ++r)
            if ((r >= 3 && r <= 4) || (r < 3 && up) || (r > 4 && down))
                m.dark[static_cast<size_t>(r * m.cols) + 2 * i] = 1;
    }
    return m;
}

// The row read the other way round: bar order reversed, ascenders and descenders exchanged.
inline void turn(std::string& l) {
    std::reverse(l.begin(), l.end());
    for (char& c : l)
        c = c == 'A' ? 'D' : c == 'D' ? 'A' : c;
}

// What the reader reports for PostNet digits: the digits and their check digit.
inline std::string postnetText(const std::string& digits) {
    int sum = 0;
    for (char c : digits)
        sum += c - '0';
    return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// What the reader reports for Intelligent Mail input (20 tracking digits, '-', routing digits): the
// fields of the tracking code and the routing code, dash-separated.
inline std::string imbText(const std::string& input) {
    const std::string t = input.substr(0, 20);
    const std::string r = input.size() > 21 ? input.substr(21) : "";
    return t.substr(0, 2) + "-" + t.substr(2, 3) + "-" + t.substr(5, 6) + "-" + t.substr(11, 9) + "-" + r;
}

// The text the reader makes of a 69-bar four-state row's letters.
inline std::string formatted69(const std::string& letters) {
    auto e = std::make_unique<T_L_Decoder>();
    char buf[256] = {};
    std::copy(letters.begin(), letters.end(), buf);
    const int n = e->Format_NZP(buf);
    return std::string(buf, static_cast<size_t>(n));
}

inline TL_OptMode postalOptions(int typeCode, int paramQ = 1) {
    TL_OptMode o = zt::linearDefaults();
    o.TypeCode = typeCode;
    o.ParamQ = paramQ;
    return o;
}

struct View {
    float module = 3;
    float angle = 0;
    float blur = 0;
    float noise = 0;
    int ink = 20;
    int paper = 235;
    bool invert = false;
};

inline zt::Rendered draw(const zt::ModuleMatrix& m, const View& v) {
    zt::Placement p;
    p.moduleSize = v.module;
    p.angle = v.angle;
    p.quietZone = 8;
    zt::Finish f;
    f.blur = v.blur;
    f.noise = v.noise;
    f.ink = v.ink;
    f.paper = v.paper;
    f.invert = v.invert;
    return zt::renderAlone(m, p, f, 12);
}

// GF(64) with x^6 + x + 1, written out here so that the check symbols do not come from the decoder.
inline int gfMul(int a, int b) {
    int r = 0;
    for (; b; b >>= 1) {
        if (b & 1) r ^= a;
        a <<= 1;
        if (a & 64) a ^= 0x43;
    }
    return r;
}

inline int gfPow(int e) {
    int r = 1;
    for (int i = 0; i < e; ++i)
        r = gfMul(r, 2);
    return r;
}

constexpr char kLetters[] = "FADT";
constexpr int kOrder69[23] = {0, 1, 2, 3,  4,  18, 19, 20, 21, 22, 5, 6,
                              7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

inline int letterValue(char c) {
    return static_cast<int>(std::string(kLetters).find(c));
}

// Check symbols of a systematic code with roots alpha^1 .. alpha^ecc: data symbols first (highest power).
inline std::vector<int> checks(const std::vector<int>& data, int ecc) {
    std::vector<int> g = {1}; // coefficients, highest power first
    for (int i = 1; i <= ecc; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= gfMul(g[k], gfPow(i));
        }
        g = next;
    }
    std::vector<int> rem(static_cast<size_t>(ecc), 0);
    for (int d : data) {
        const int f = d ^ rem[0];
        rem.erase(rem.begin());
        rem.push_back(0);
        for (int k = 0; k < ecc; ++k)
            rem[static_cast<size_t>(k)] ^= gfMul(f, g[static_cast<size_t>(k + 1)]);
    }
    return rem;
}

inline void putGroup(std::string& l, int bar, int value) {
    for (int b = 0; b < 3; ++b)
        l[static_cast<size_t>(bar + b)] = kLetters[(value >> (4 - 2 * b)) & 3];
}

// A 69-bar symbol: start FAT, stop TAF, random data groups and the check groups 10..17.
inline std::string symbol69(unsigned seed) {
    std::mt19937 rng(seed);
    std::string l(69, 'T');
    putGroup(l, 0, 0 * 16 + 1 * 4 + 3);  // FAT
    putGroup(l, 66, 3 * 16 + 1 * 4 + 0); // TAF
    for (int g = 1; g <= 21; ++g)
        if (g < 10 || g > 17) putGroup(l, 3 * g, static_cast<int>(rng() % 64));
    std::vector<int> data;
    for (int i = 0; i < 15; ++i) {
        const int bar = 3 * kOrder69[i];
        data.push_back(letterValue(l[bar]) * 16 + letterValue(l[bar + 1]) * 4 + letterValue(l[bar + 2]));
    }
    const std::vector<int> c = checks(data, 8);
    for (int i = 0; i < 8; ++i)
        putGroup(l, 3 * (10 + i), c[static_cast<size_t>(i)]);
    return l;
}

} // namespace pt
