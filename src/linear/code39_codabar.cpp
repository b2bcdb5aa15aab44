// Code 39 (ISO/IEC 16388) and Codabar: narrow/wide characters separated by a gap, read by one
// character reader that splits elements at a fixed fraction of the character's width.
#include <algorithm>

#include "linear/code39_codabar_tables.h"
#include "linear/decoder.h"

namespace {

// Narrow/wide threshold as a fraction of the character's width.
constexpr float kCode39Threshold = 0.125f;
constexpr float kCodabarThreshold = 0.166f;

// Linear search of the 43 patterns: the result is the character's value, which also indexes
// kCode39Chars. It is -1 when no character matches, and decodeCode39 then rejects the whole run.
int code39Value(int pattern) {
    for (int v = 0; v < 43; ++v)
        if (narrowwide::kCode39[v] == pattern) return v;
    return -1;
}

// Searches only table positions from..to, inclusive. Positions 16..19 are A..D and 20..23 are the
// same letters read backwards. The start search passes 16..23, and the characters after the start
// pass 0..19.
int codabarPosition(int pattern, int from, int to) {
    for (int p = from; p <= to; ++p)
        if (narrowwide::kCodabar[p] == pattern) return p;
    return -1;
}

// The wide/narrow pattern of the `count` elements from `w`, first element in the highest bit, with the
// character reader's own sum and threshold: the start search reads every position of a run, and only a
// position whose pattern is a start character needs the reader's evenness test and statistics.
int quickPattern(const float* w, int count, float fraction) {
    float S = 0;
    for (int i = 0; i < count; ++i)
        S += w[i];
    // An element is wide only when strictly above the threshold, exactly as in
    // decodeCode39CodabarSymb with lowBitFirst false. A mismatch here therefore means the full
    // read would produce a different pattern too.
    const float T = fraction * S;
    int pattern = 0;
    for (int i = 0; i < count; ++i)
        pattern = (pattern << 1) | (w[i] > T ? 1 : 0);
    return pattern;
}

} // namespace

// Resets the symbol-wide class totals that tallyElement accumulates. The start search calls it
// before each candidate, so elements of a rejected candidate never reach narrowWideDecodability.
void T_L_Decoder::clearClassStats() {
    sumWideBar = sumWideSpace = sumNarrowBar = sumNarrowSpace = 0;
    cntWideBar = cntWideSpace = cntNarrowBar = cntNarrowSpace = 0;
}

// Keeps the widest narrow and the narrowest wide element of the slot's character, and adds w to
// the symbol-wide totals of its class. The returned class is 0 wide bar, 1 wide space, 2 narrow
// bar, 3 narrow space, the order the local arrays of decodeCode39CodabarSymb use.
int T_L_Decoder::tallyElement(int slot, float w, bool wide, bool bar) {
    if (wide) {
        charMinWide[slot] = std::min(charMinWide[slot], w);
    } else {
        charMaxNarrow[slot] = std::max(charMaxNarrow[slot], w);
    }
    const int cls = wide ? (bar ? 0 : 1) : (bar ? 2 : 3);
    float* sums[4] = {&sumWideBar, &sumWideSpace, &sumNarrowBar, &sumNarrowSpace};
    int* counts[4] = {&cntWideBar, &cntWideSpace, &cntNarrowBar, &cntNarrowSpace};
    *sums[cls] += w;
    ++*counts[cls];
    return cls;
}

// Returns 0 for an index or slot out of range or for an unevenly printed class, otherwise 1 with
// the wide bits in `pattern`. charWidth and charThreshold are stored for widthFollows and
// narrowWideDecodability. With lowBitFirst the first element goes to bit 0, so a character read
// from a backward symbol comes out in forward bit order and matches the tables.
int T_L_Decoder::decodeCode39CodabarSymb(int kind, int index, int slot, bool lowBitFirst, int& pattern) {
    const int count = kind == LT_CODE39 ? 9 : 7;
    if (index < 0 || index + count > ElemCount || slot < 0 || slot >= kMaxEdges) return 0;
    float S = 0;
    for (int i = 0; i < count; ++i)
        S += Widths[index + i];
    const float T = (kind == LT_CODE39 ? kCode39Threshold : kCodabarThreshold) * S;
    charWidth[slot] = S;
    charThreshold[slot] = T;
    // Starting values that the first narrow or wide element replaces; a character without a wide
    // element keeps 8000 as its narrowest wide.
    charMaxNarrow[slot] = 0;
    charMinWide[slot] = 8000;
    // Per class of this character (wide bar, wide space, narrow bar, narrow space): count, sum, squares.
    float n[4] = {}, s[4] = {}, q[4] = {};
    pattern = 0;
    for (int i = 0; i < count; ++i) {
        const float w = Widths[index + i];
        // Elements alternate starting with a bar, so even offsets are bars.
        const bool wide = w > T, bar = i % 2 == 0;
        if (wide) pattern |= lowBitFirst ? 1 << i : 1 << (count - 1 - i);
        const int cls = tallyElement(slot, w, wide, bar);
        // The outermost bar of the run may be cut by the image edge: narrower than printed, it still
        // reads as narrow but says nothing of how evenly the character was printed.
        const int at = index + i;
        if (!wide && (at == 0 || at == ElemCount - 1)) continue;
        n[cls] += 1;
        s[cls] += w;
        q[cls] += w * w;
    }
    // Elements of one class must be printed evenly: wide ones within 2 %, narrow ones within 20 %.
    for (int cls = 0; cls < 4; ++cls)
        if (n[cls] * q[cls] > s[cls] * s[cls] * (cls < 2 ? 1.02f : 1.2f)) return 0;
    return 1;
}

// Needs slot ≥ 1. A character may be at most 1.5 times wider or narrower than the one before it:
// after a 100 px character, widths from about 66.7 to 150 px are accepted.
bool T_L_Decoder::widthFollows(int slot) const {
    const float prev = charWidth[slot - 1], cur = charWidth[slot];
    return cur <= 1.5f * prev && cur >= prev / 1.5f;
}

// Returns -1 unless all four classes occurred. Z is the mean narrow width and R·Z the mean wide
// width. For each character, a is the margin from its widest narrow element to the threshold over
// the gap T − Z, and b is the margin from the threshold to its narrowest wide element over R·Z −
// T; the smallest over all slots is returned. For example, Z = 2, R = 3 and T = 3.5 with a widest
// narrow of 2.6 and a narrowest wide of 5 give a = b = 0.6.
float T_L_Decoder::narrowWideDecodability(int lastSlot) const {
    if (cntWideBar == 0 || cntWideSpace == 0 || cntNarrowBar == 0 || cntNarrowSpace == 0) return -1.0f;
    const float Z = (sumNarrowBar / cntNarrowBar + sumNarrowSpace / cntNarrowSpace) / 2;
    const float R = (sumWideBar / cntWideBar + sumWideSpace / cntWideSpace) / (2 * Z);
    float result = 10000.0f;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        const float T = charThreshold[slot];
        const float dn = T - Z, dw = R * Z - T;
        // A threshold outside the two mean widths leaves no margin at all.
        const float a = dn > 0 ? (T - charMaxNarrow[slot]) / dn : 0.0f;
        const float b = dw > 0 ? (charMinWide[slot] - T) / dw : 0.0f;
        result = std::min(result, std::min(a, b));
    }
    return result;
}

// Returns LT_CODE39 or -1. Twenty-nine elements are the minimum: start, one data character and
// stop with two gaps (9+1+9+1+9). SmartMode 0 requires a run made only of characters and gaps and
// a start at element 0. A negative SmartMode lets the start lie anywhere, and a positive one
// within its first SmartMode elements.
int T_L_Decoder::decodeCode39(float& decodability, bool& checkOk) {
    decodability = -1.0f;
    checkOk = true;
    Reversed = 0;
    SpanFirst = SpanLast = -1;
    const int n = ElemCount;
    if (n < 29) return -1;
    if (SmartMode == 0 && n % 10 != 9) return -1;
    const int L = SmartMode < 0 ? n - 29 : std::min(SmartMode, n - 29);
    int first = -1, pattern = 0;
    // The loop takes the first position that passes both the quick pattern filter and the full
    // read; that start character's tallies stay in the class totals for the symbol.
    for (int i = 0; i <= L && first < 0; ++i) {
        const int quick = quickPattern(Widths + i, 9, kCode39Threshold);
        if (quick != narrowwide::kCode39StartStop && quick != narrowwide::kCode39Backward) continue;
        clearClassStats();
        if (!decodeCode39CodabarSymb(LT_CODE39, i, 0, false, pattern)) continue;
        if (pattern == narrowwide::kCode39StartStop || pattern == narrowwide::kCode39Backward) {
            first = i;
            // Once the start is backward, every later character is read with lowBitFirst, so the
            // forward tables still apply.
            Reversed = pattern == narrowwide::kCode39Backward;
        }
    }
    if (first < 0) return -1;
    int slot = 0, index = first, stop = -1;
    while (stop < 0) {
        // Nine elements plus one intercharacter gap whose width is not examined.
        index += 10;
        ++slot;
        if (index + 9 > n || slot >= kMaxEdges) return -1;
        if (!decodeCode39CodabarSymb(LT_CODE39, index, slot, Reversed, pattern) || !widthFollows(slot))
            return -1;
        if (pattern == narrowwide::kCode39StartStop) {
            stop = index;
            break;
        }
        const int v = code39Value(pattern);
        if (v < 0) return -1;
        charValue[slot - 1] = static_cast<uint8_t>(v);
    }
    const int data = slot - 1;
    // The stop must end within L elements of the run's end; with SmartMode 0 that means exactly at
    // the end. At least one character, the check character, must lie between start and stop.
    if (stop + 9 < n - L || data < 1) return -1;
    SpanFirst = first;
    SpanLast = stop + 9;
    if (ParamQ) {
        decodability = narrowWideDecodability(slot);
        if (decodability < 0) return -1;
    }
    // A backward read collected the characters last first.
    if (Reversed) std::reverse(charValue, charValue + data);
    int sum = 0;
    // The sum of all values but the last, modulo 43, must equal the last: for example 1, 2, 3 need
    // a check value of 6. A mismatch only clears checkOk, and the symbol is still returned.
    for (int k = 0; k < data - 1; ++k)
        sum += charValue[k];
    if (sum % 43 != charValue[data - 1]) checkOk = false;
    interp39(data);
    return LT_CODE39;
}

// Without FullASCII each character is copied. With it, $ % / + become a pending shift that maps
// the next letter through its table, or turns it lower case after +. A non-letter after a shift is
// output unchanged and the shift character is dropped, and so is a trailing shift. The text stops
// at 255 characters.
void T_L_Decoder::interp39(int data) {
    TextLen = 0;
    char shift = 0;
    for (int k = 0; k < data && TextLen < 255; ++k) {
        const char c = narrowwide::kCode39Chars[charValue[k]];
        if (!FullASCII) {
            Text[TextLen++] = c;
            continue;
        }
        if (c == '$' || c == '%' || c == '/' || c == '+') {
            shift = c;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            const int i = c - 'A';
            char out = c;
            if (shift == '$') out = static_cast<char>(narrowwide::kAfterDollar[i]);
            if (shift == '%') out = static_cast<char>(narrowwide::kAfterPercent[i]);
            if (shift == '/') out = static_cast<char>(narrowwide::kAfterSlash[i]);
            if (shift == '+') out = static_cast<char>(c - 'A' + 'a');
            Text[TextLen++] = out;
        } else {
            Text[TextLen++] = c;
        }
        shift = 0;
    }
    Text[TextLen] = 0;
}

// Returns LT_CODABAR or -1. Twenty-three elements are start, one data character and stop with two
// gaps (7+1+7+1+7). The start and stop letters are kept in Text, and the loop ends at the first
// A..D after the start.
int T_L_Decoder::decodeCodabar(float& decodability, bool& checkOk) {
    decodability = -1.0f;
    checkOk = true;
    Reversed = 0;
    SpanFirst = SpanLast = -1;
    const int n = ElemCount;
    if (n < 23) return -1;
    if (SmartMode == 0 && n % 8 != 7) return -1;
    const int L = SmartMode < 0 ? n - 23 : std::min(SmartMode, n - 23);
    int first = -1, pattern = 0;
    TextLen = 0;
    for (int i = 0; i <= L && first < 0; ++i) {
        if (codabarPosition(quickPattern(Widths + i, 7, kCodabarThreshold), 16, 23) < 0) continue;
        clearClassStats();
        if (!decodeCode39CodabarSymb(LT_CODABAR, i, 0, false, pattern)) continue;
        const int pos = codabarPosition(pattern, 16, 23);
        if (pos < 0) continue;
        first = i;
        Reversed = pos >= 20;
        Text[TextLen++] = narrowwide::kCodabarChars[pos];
    }
    if (first < 0) return -1;
    int slot = 0, index = first, stop = -1;
    while (stop < 0) {
        index += 8;
        ++slot;
        // One character takes 7 elements and a gap, 8 in all. The TextLen limit keeps room for the
        // terminating zero.
        if (index + 7 > n || slot >= kMaxEdges || TextLen >= 255) return -1;
        if (!decodeCode39CodabarSymb(LT_CODABAR, index, slot, Reversed, pattern) || !widthFollows(slot))
            return -1;
        const int pos = codabarPosition(pattern, 0, 19);
        if (pos < 0) return -1;
        Text[TextLen++] = narrowwide::kCodabarChars[pos];
        if (pos >= 16) stop = index;
    }
    Text[TextLen] = 0;
    // At least one data character must lie between the start and stop letters.
    if (stop + 7 < n - L || TextLen < 3) return -1;
    // When the start may lie anywhere, a short symbol of 3 or 4 characters is accepted only if it
    // fills the run exactly, from element 0 to the last.
    if (SmartMode < 0 && TextLen < 5 && (first != 0 || stop + 7 != n)) return -1;
    SpanFirst = first;
    SpanLast = stop + 7;
    if (ParamQ) {
        decodability = narrowWideDecodability(slot);
        if (decodability < 0) return -1;
    }
    // The reversal includes the start and stop letters, so they swap ends too.
    if (Reversed) std::reverse(Text, Text + TextLen);
    // Only the data characters are checked, without the start and stop letters.
    if (CheckSumCB) checkOk = luhnOk(Text + 1, TextLen - 2);
    return LT_CODABAR;
}

// Reads from the rightmost digit and doubles every second one, subtracting 9 above 9. For example,
// "18" gives 8 + 2 = 10, which passes. Any non-digit fails, and a count of 0 passes.
bool T_L_Decoder::luhnOk(const char* digits, int count) {
    int total = 0;
    for (int k = 0; k < count; ++k) {
        const char c = digits[count - 1 - k];
        if (c < '0' || c > '9') return false;
        int d = c - '0';
        if (k % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        total += d;
    }
    return total % 10 == 0;
}
