#pragma once

// DataBar character arithmetic shared by DataBar-14, Limited and Expanded: element widths rebuilt from
// edge-to-similar-edge sums, width patterns turned into character values (ISO/IEC 24724 getRSSwidths
// inverted), bit fields of the Expanded data string, 20-digit decimal arithmetic, and the symbology
// tables.

constexpr int LongMaxL = 20; // digits of a long number, least significant first; digit 19 takes the carry

// Columns of a group record.
enum RssGroupColumn { G_SUM, G_ODD_MODULES, G_EVEN_MODULES, G_ODD_WIDEST, G_EVEN_WIDEST, G_TODD, G_TEVEN };

// Widths (in modules) of a character of 2K elements and N modules from its 2K - 2 pair sums e[j] =
// width[j] + width[j + 1]; the narrowest even element becomes 1 (`elementsExp`: the narrowest odd one).
void elements(const int* e, int* widths, int N, int K);
void elementsExp(const int* e, int* widths, int N, int K);

// n over r, by the standard's routine (integer divisions as it makes them).
int combins(int n, int r);
// The ordinal of a width pattern among the patterns of its module sum and element count whose elements
// are at most maxWidth wide and, when noNarrow is 0, hold at least one 1-module element.
int getRSSvalue(const int* widths, int elements, int maxWidth, int noNarrow);

// `bits` bits of the 12-bit character string from `cursor`, most significant first; false (nothing
// changed) when they pass the end of the string.
bool bitsToInt(const int* chars, int charCount, int& cursor, int bits, int& out);

void LongNorma(int* a);
void LongZero(int* a);
void LongSet(int* a, const int* b);
void LongSet(int* a, int v);
void LongAdd(int* a, const int* b, const int* c);
void LongAdd(int* a, const int* b);
void LongMul(int* a, const int* b, const int* c);
void LongMul(int* a, const int* b);

extern const int Long1597[LongMaxL];
extern const int Long4537077[LongMaxL];
extern const int Long2013571[LongMaxL];

// Value of a character from its group record: the odd widths are valued with getRSSvalue and
// `oddNoNarrow`, the even ones with the other choice, and the two combined as T x major + minor +
// Gsum, the odd value being the major one unless `evenMajor` (DataBar-14 inside characters).
int rssCharValue(const int* group, const int* odd, const int* even, int K, int oddNoNarrow, bool evenMajor);

// GS1 check digit of the `count` digits at `digits`: the first weighs 3, the next 1, and so on.
char gtinCheckDigit(const char* digits, int count);

// A constant table; row r is `table[r]`.
template <int R, int C> struct RssTable {
    int v[R][C];
    constexpr const int* operator[](int r) const { return v[r]; }
};

// Weights b^(C r + k) mod m of element k of row r, the first `zeroRows` rows all 0.
template <int R, int C> constexpr RssTable<R, C> weightTable(int base, int modulus, int zeroRows) {
    RssTable<R, C> t{};
    int w = 1;
    for (int r = zeroRows; r < R; ++r)
        for (int k = 0; k < C; ++k) {
            t.v[r][k] = w;
            w = w * base % modulus;
        }
    return t;
}

// DataBar-14 (ISO/IEC 24724:2011 clause 5): checksum weights 3^(8c + k) mod 79 of element k of
// character c, the outside and inside character groups, and the finders as their two pair sums.
inline constexpr RssTable<4, 8> CheckSum_RSS = weightTable<4, 8>(3, 79, 0);
inline constexpr RssTable<5, 7> wordout_RSS = {{{0, 12, 4, 8, 1, 161, 1},
                                                {161, 10, 6, 6, 3, 80, 10},
                                                {961, 8, 8, 4, 5, 31, 34},
                                                {2015, 6, 10, 3, 6, 10, 70},
                                                {2715, 4, 12, 1, 8, 1, 126}}};
inline constexpr RssTable<4, 7> wordin_RSS = {{{0, 5, 10, 2, 7, 4, 84},
                                               {336, 7, 8, 4, 5, 20, 35},
                                               {1036, 9, 6, 6, 3, 48, 10},
                                               {1516, 11, 4, 8, 1, 81, 1}}};
inline constexpr RssTable<9, 2> pattern_RSS = {
    {{11, 10}, {8, 10}, {6, 10}, {4, 10}, {9, 11}, {7, 11}, {5, 11}, {6, 12}, {4, 12}}};

// DataBar Limited (clause 6): character groups, checksum weights 3^(14c + k) mod 89, and the 89 check
// character patterns (14 widths, 9 odd and 9 even modules), row = check value.
inline constexpr RssTable<7, 7> word_RSS_L = {{{0, 17, 9, 6, 3, 6538, 28},
                                               {183064, 13, 13, 5, 4, 875, 728},
                                               {820064, 9, 17, 3, 6, 28, 6454},
                                               {1000776, 15, 11, 5, 4, 2415, 203},
                                               {1491021, 11, 15, 4, 5, 203, 2408},
                                               {1979845, 19, 7, 8, 1, 17094, 1},
                                               {1996939, 7, 19, 1, 8, 1, 16632}}};
inline constexpr RssTable<2, 14> CheckSum_RSS_L = weightTable<2, 14>(3, 89, 0);
inline constexpr RssTable<89, 14> pattern_RSS_L = {{
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 1, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 3, 1, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1, 1},
    {1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 1},
    {1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1},
    {1, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 1, 1, 3, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1, 1}, {1, 2, 1, 1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 2, 1, 2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1}, {1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 2, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1},
    {1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1},
    {1, 1, 1, 2, 1, 2, 2, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 3, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 1},
    {1, 2, 1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1}, {1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1},
    {1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 1},
    {1, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1}, {1, 2, 1, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1},
    {1, 3, 1, 1, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1, 1}, {1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1},
    {1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1, 1}, {1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 3, 1, 1, 2, 1, 1, 1}, {2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 2, 1, 1, 1}, {2, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1},
    {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1},
}};

// DataBar Expanded (clause 7): character groups; finders A to F as pair sums, values 0..5 in their own
// direction and 6..11 mirrored; the finder sequence of each symbol size (row r: r + 2 finders, -1
// after it); checksum weights (row 0, the check character, 0; row r: 3^(8(r - 1) + k) mod 211).
inline constexpr RssTable<5, 7> word_RSS_E = {{{0, 12, 5, 7, 2, 87, 4},
                                               {348, 10, 7, 5, 4, 52, 20},
                                               {1388, 8, 9, 4, 5, 30, 52},
                                               {2948, 6, 11, 3, 6, 10, 104},
                                               {3988, 4, 13, 1, 8, 1, 204}}};
inline constexpr RssTable<12, 2> pattern_RSS_E = {{{9, 12},
                                                   {9, 10},
                                                   {7, 10},
                                                   {5, 10},
                                                   {8, 11},
                                                   {4, 11},
                                                   {12, 9},
                                                   {10, 9},
                                                   {10, 7},
                                                   {10, 5},
                                                   {11, 8},
                                                   {11, 4}}};
inline constexpr RssTable<10, 11> set_pattern = {{
    {0, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 7, 1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 1, 9, -1, -1, -1, -1, -1, -1, -1},
    {0, 10, 1, 9, 2, -1, -1, -1, -1, -1, -1},
    {0, 10, 1, 9, 3, 11, -1, -1, -1, -1, -1},
    {0, 10, 1, 9, 4, 11, 5, -1, -1, -1, -1},
    {0, 6, 1, 7, 2, 8, 3, 9, -1, -1, -1},
    {0, 6, 1, 7, 2, 8, 3, 10, 4, -1, -1},
    {0, 6, 1, 7, 2, 8, 3, 10, 5, 11, -1},
    {0, 6, 1, 7, 2, 9, 3, 10, 4, 11, 5},
}};
inline constexpr RssTable<24, 8> CheckSum_RSS_E = weightTable<24, 8>(3, 211, 1);

// The weight row of each character place for each finder sequence: the finder at place j, value v,
// gives characters 2j and 2j + 1 the rows 4 (v mod 6) + 2 (v div 6) and that + 1.
constexpr RssTable<10, 22> buildSetCS() {
    RssTable<10, 22> t{};
    for (int r = 0; r < 10; ++r)
        for (int j = 0; j < 11; ++j) {
            const int v = set_pattern[r][j];
            t.v[r][2 * j] = v < 0 ? -1 : 4 * (v % 6) + 2 * (v / 6);
            t.v[r][2 * j + 1] = v < 0 ? -1 : 4 * (v % 6) + 2 * (v / 6) + 1;
        }
    return t;
}
inline constexpr RssTable<10, 22> set_CS = buildSetCS();
