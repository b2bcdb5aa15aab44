#include "pdf417_symbols.h"

#include <gtest/gtest.h>

#include "PDF417/gf929.h"

namespace pdf417test {

namespace {

constexpr int CharacterModules = 17;
constexpr int StartModules = 17;
constexpr int StopModules = 18;
constexpr int CompactStopModules = 1;

// One row of modules per symbol row: zint's rows are several modules high.
std::vector<std::vector<int>> symbolRows(const zt::ModuleMatrix& m) {
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < m.rows; ++r) {
        std::vector<int> row(static_cast<size_t>(m.cols));
        for (int c = 0; c < m.cols; ++c)
            row[static_cast<size_t>(c)] = m.at(r, c) ? 1 : 0;
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    return rows;
}

int readCharacter(const std::vector<int>& row, int first, int& cluster) {
    int pattern = 0;
    for (int i = 0; i < CharacterModules; ++i)
        pattern = pattern * 2 + row[static_cast<size_t>(first + i)];
    return GetCodePDF417(pattern, cluster);
}

} // namespace

ReadSymbol readPdf417(const zt::ModuleMatrix& matrix, bool compact) {
    ReadSymbol out;
    const auto rows = symbolRows(matrix);
    const int fixed =
        StartModules + CharacterModules * (compact ? 1 : 2) + (compact ? CompactStopModules : StopModules);
    if (rows.size() < 3 || (matrix.cols - fixed) % CharacterModules != 0) {
        out.error = "unexpected symbol width";
        return out;
    }
    const int columns = (matrix.cols - fixed) / CharacterModules;
    const int R = static_cast<int>(rows.size());
    int indicator[3] = {};
    for (int r = 0; r < R; ++r) {
        const int expected = 3 * (r % 3);
        for (int c = 0; c <= columns; ++c) {
            int cluster = -1;
            const int value =
                readCharacter(rows[static_cast<size_t>(r)], StartModules + CharacterModules * c, cluster);
            if (value < 0 || cluster != expected) {
                out.error = "row " + std::to_string(r) + " character " + std::to_string(c) + " unreadable";
                return out;
            }
            if (c == 0) {
                if (r < 3) indicator[r] = value;
                continue;
            }
            out.codewords.push_back(value);
        }
    }
    // Left row indicators of rows 0..2: rows / 3, level and rows mod 3, columns.
    const int rowsField = indicator[0] % 30;
    out.ecLevel = indicator[1] % 30 / 3;
    const int rowsRest = indicator[1] % 3;
    out.columns = indicator[2] % 30 + 1;
    out.rows = rowsField * 3 + rowsRest + 1;
    if (out.rows != R || out.columns != columns) {
        out.error = "row indicators disagree with the grid";
        return out;
    }
    out.ok = true;
    return out;
}

ReadSymbol encodeAndRead(const zt::SymbolSpec& spec) {
    zt::ModuleMatrix matrix;
    std::string error;
    if (!zt::encode(spec, matrix, &error)) {
        ReadSymbol out;
        out.error = "zint: " + error;
        return out;
    }
    return readPdf417(matrix, spec.symbology == BARCODE_PDF417COMP);
}

} // namespace pdf417test
