/*
 * Reads codewords back from libzint's PDF417 and composite module grids for the codec tests.
 * symbolRows collapses rows that are several modules high into one module row per symbol row.
 * readCharacter turns 17 modules at an offset into a value and cluster through GetCodePDF417.
 * readPdf417 walks each row from the left row indicator through the data columns, then checks the
 * rows, columns and level decoded from the indicators against the grid. readComponent splits
 * composite rows into CC-C rows, which go to readPdf417, and CC-A/CC-B rows, which are read by
 * offset. componentCheckCount counts check codewords from roots, and encodeAndRead chains zint
 * encoding to readPdf417.
 */
#include "pdf417_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "PDF417/gf929.h"
#include "PDF417/reed_solomon.h"

namespace pdf417test {

namespace {

constexpr int CharacterModules = 17;
constexpr int StartModules = 17;
constexpr int StopModules = 18;
// Compact symbols end in a single 1-module bar and keep only the left indicator, so `fixed` below
// is 17 + 17 + 1 = 35 for them and 17 + 34 + 18 = 69 otherwise.
constexpr int CompactStopModules = 1;

// One row of modules per symbol row: zint's rows are several modules high.
std::vector<std::vector<int>> symbolRows(const zt::ModuleMatrix& m) {
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < m.rows; ++r) {
        std::vector<int> row(static_cast<size_t>(m.cols));
        for (int c = 0; c < m.cols; ++c)
            row[static_cast<size_t>(c)] = m.at(r, c) ? 1 : 0;
        // Consecutive identical module rows are taken as one symbol row drawn several modules
        // high.
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    return rows;
}

// Packs 17 modules from `first` with the leftmost in bit 16, the layout GetCodePDF417 expects. The
// caller keeps first + 17 within the row.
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
    // Three rows are the minimum because rows, level and columns all come from the indicators of
    // rows 0 to 2. For example, a normal symbol 120 modules wide gives (120 - 69) / 17 = 3
    // columns.
    if (rows.size() < 3 || (matrix.cols - fixed) % CharacterModules != 0) {
        out.error = "unexpected symbol width";
        return out;
    }
    const int columns = (matrix.cols - fixed) / CharacterModules;
    const int R = static_cast<int>(rows.size());
    int indicator[3] = {};
    for (int r = 0; r < R; ++r) {
        // Row r must use cluster 0, 3 or 6 as r mod 3 cycles. A readable character from the wrong
        // cluster is reported as unreadable.
        const int expected = 3 * (r % 3);
        // c = 0 is the left row indicator and c = 1..columns are the data characters. The right
        // indicator and the stop pattern are never read.
        for (int c = 0; c <= columns; ++c) {
            int cluster = -1;
            const int value =
                readCharacter(rows[static_cast<size_t>(r)], StartModules + CharacterModules * c, cluster);
            if (value < 0 || cluster != expected) {
                out.error = "row " + std::to_string(r) + " character " + std::to_string(c) + " unreadable";
                return out;
            }
            if (c == 0) {
                // Only the indicators of rows 0 to 2 are kept. Later rows' indicators are checked
                // for cluster only.
                if (r < 3) indicator[r] = value;
                continue;
            }
            out.codewords.push_back(value);
        }
    }
    // Left row indicators of rows 0..2: rows / 3, level and rows mod 3, columns.
    const int rowsField = indicator[0] % 30;
    // Each indicator value keeps its field below 30, so % 30 isolates it. For example, a row 1
    // field of 14 gives level 14 / 3 = 4 and rows remainder 14 % 3 = 2. With a row 0 field of 3,
    // that makes 3 * 3 + 2 + 1 = 12 rows.
    out.ecLevel = indicator[1] % 30 / 3;
    const int rowsRest = indicator[1] % 3;
    out.columns = indicator[2] % 30 + 1;
    out.rows = rowsField * 3 + rowsRest + 1;
    // Catches grids whose collapsed row count or width-derived column count differs from what the
    // symbol declares.
    if (out.rows != R || out.columns != columns) {
        out.error = "row indicators disagree with the grid";
        return out;
    }
    out.ok = true;
    return out;
}

namespace {

constexpr int RapModules = 10;
// A row that opens with this pattern is taken as a CC-C row rather than a CC-A or CC-B row.
const std::vector<int> StartPattern = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0};

// Offsets of the data characters from the left row address pattern, by column count; three columns have
// their centre pattern after the first column.
std::vector<int> microLayout(int columns) {
    // With 10-module row address patterns, three columns give offsets {10, 37, 54} and four give
    // {10, 27, 54, 71}, so the centre pattern sits after column 2 for four columns.
    switch (columns) {
    case 1:
        return {RapModules};
    case 2:
        return {RapModules, RapModules + CharacterModules};
    case 3:
        return {RapModules, 2 * RapModules + CharacterModules, 2 * RapModules + 2 * CharacterModules};
    default:
        return {RapModules, RapModules + CharacterModules, 2 * RapModules + 2 * CharacterModules,
                2 * RapModules + 3 * CharacterModules};
    }
}

// Columns of a component row from its span of modules (left pattern to stop bar), 0 if none fits.
int microColumns(int span) {
    // Span = left and right patterns (20) + 1 stop module + 17 per column, plus a centre pattern
    // for 3 or 4 columns. So 2 columns span 55 and 3 span 82. Spans matching no column count, such
    // as the linear rows, return 0 and are skipped.
    for (int c = 1; c <= 4; ++c)
        if (span == 2 * RapModules + 1 + CharacterModules * c + (c >= 3 ? RapModules : 0)) return c;
    return 0;
}

} // namespace

ReadSymbol readComponent(const zt::ModuleMatrix& matrix) {
    const auto rows = symbolRows(matrix);
    std::vector<std::vector<int>> pdfRows;
    ReadSymbol out;
    for (const auto& row : rows) {
        int first = 0;
        // first and last are the outermost dark modules, so the span runs from the left pattern's
        // first bar to the final stop bar.
        while (first < static_cast<int>(row.size()) && !row[static_cast<size_t>(first)])
            ++first;
        int last = static_cast<int>(row.size()) - 1;
        while (last > first && !row[static_cast<size_t>(last)])
            --last;
        // The first + 17 <= last test keeps the 17-module comparison inside the row. The matched
        // row is kept trimmed to its dark extent.
        if (first + 17 <= last && std::equal(StartPattern.begin(), StartPattern.end(), row.begin() + first)) {
            pdfRows.emplace_back(row.begin() + first, row.begin() + last + 1);
            continue;
        }
        const int columns = microColumns(last - first + 1);
        if (columns == 0) continue;
        std::vector<int> values;
        int rowCluster = -1;
        for (int offset : microLayout(columns)) {
            int cluster = -1;
            const int value = readCharacter(row, first + offset, cluster);
            // Reading stops at the first unreadable character, or at one whose cluster differs
            // from the row's first. The short row then fails the count check below and is dropped.
            if (value < 0 || (rowCluster >= 0 && cluster != rowCluster)) break;
            rowCluster = cluster;
            values.push_back(value);
        }
        if (static_cast<int>(values.size()) != columns) continue;
        // All CC-A and CC-B rows must share one column count, because their values are
        // concatenated as a rows x columns stream.
        if (out.columns != 0 && out.columns != columns) {
            out.error = "component rows of different widths";
            return out;
        }
        out.columns = columns;
        ++out.rows;
        out.codewords.insert(out.codewords.end(), values.begin(), values.end());
    }
    // When any CC-C row is present, the CC-A/CC-B results gathered so far are discarded. The rows
    // are rebuilt into a matrix and read as a normal, non-compact symbol.
    if (!pdfRows.empty()) {
        zt::ModuleMatrix sub;
        sub.rows = static_cast<int>(pdfRows.size());
        sub.cols = static_cast<int>(pdfRows[0].size());
        for (const auto& r : pdfRows) {
            if (static_cast<int>(r.size()) != sub.cols) {
                out.error = "CC-C rows of different widths";
                return out;
            }
            sub.dark.insert(sub.dark.end(), r.begin(), r.end());
        }
        return readPdf417(sub, false);
    }
    out.ok = out.rows > 0;
    if (!out.ok) out.error = "no component rows";
    return out;
}

int componentCheckCount(const std::vector<int>& codewords) {
    // Reversing puts the last codeword at power 0, the constant term that Gorner expects.
    const std::vector<int> power(codewords.rbegin(), codewords.rend());
    const int n = static_cast<int>(power.size());
    int k = 0;
    int x = 1;
    // Counts the consecutive roots 3, 3^2, ... of the degree n - 1 polynomial, capped at n - 1. A
    // sequence built with k check codewords has at least those k roots.
    while (k < n - 1) {
        x = x * 3 % GF929;
        if (Gorner(power.data(), n - 1, x) != 0) break;
        ++k;
    }
    return k;
}

ReadSymbol encodeAndRead(const zt::SymbolSpec& spec) {
    zt::ModuleMatrix matrix;
    std::string error;
    if (!zt::encode(spec, matrix, &error)) {
        ReadSymbol out;
        out.error = "zint: " + error;
        return out;
    }
    // The compact flag follows the symbology, so readPdf417 subtracts the right fixed width.
    return readPdf417(matrix, spec.symbology == BARCODE_PDF417COMP);
}

} // namespace pdf417test
