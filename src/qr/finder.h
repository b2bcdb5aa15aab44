#pragma once

#include <algorithm>
#include <cstdint>

// A point of the QR engine: column, then row.
struct cr_item {
    int16_t col;
    int16_t row;
};

// A float point of the QR engine: column, then row.
struct cr_item_float {
    float col;
    float row;
};

// One 1:1:3:1:1 run sequence found on a scan line: the first pixel of run 0, the first and last pixel
// of run 2 and the last pixel of run 4, as four columns and then the four rows of the same pixels.
struct pattern {
    int16_t cols[4];
    int16_t rows[4];
};

// One finder-pattern candidate.
struct Area {
    int16_t row; // centre, mean of the gathered centres
    int16_t column;
    int16_t runs; // run sequences gathered
    int16_t size; // mean centre-run length, about three modules
    int32_t rowSum;
    int32_t columnSum;
    int32_t sizeSum;
    cr_item corners[4]; // corners of the dark centre square
    uint8_t threshold;
    uint8_t lightLevel;
    uint8_t darkLevel;

    // True when both candidates are the same finder pattern seen by two scan families.
    bool equals(const Area* other) const;
    // Adds other's run sequences to this candidate and recomputes the means.
    void paste(const Area* other);
    void ClearArea();
};

// One family of finder candidates, gathered from two scan directions.
class AreaVector {
  public:
    // 8000 slots; the family never grows past 7999 so that a sort's last index stays below the slot count.
    static constexpr int Capacity = 8000;

    AreaVector();
    // 0: the centre run is measured along the columns and the column is the key; 2: along the rows.
    void setDirect(int direction) { direct = direction; }
    void clear() {
        clearBands();
        count = 0;
    }

    void collectPattern(const pattern* p);
    // Drops candidates met on one line only; true when the count changed. The search keys are stale
    // until makeCoord, which always follows it.
    bool CompactCount();
    // Sets each slot's centre to the mean of its runs and rebuilds the search keys.
    void makeCoord();

    // Binary search over slots 0..n-1 sorted by key; true when a slot within the key's window exists.
    bool getIndex(int n, const Area* key, int& position) const;
    // The run of slots first..last within the key's window.
    bool getIndexes(int n, const Area* key, int& last, int& first) const;
    int compare(const Area* a, const Area* b) const;
    static int compare(int difference, int half);
    int keyOf(const Area* a) const { return direct == 0 ? a->column : a->row; }

    // Removes slot i, keeping the order of the rest. The search keys are stale until makeCoord or clear.
    void remove(int i);

    Area slots[Capacity];
    int count = 0;
    int direct = 0;

  private:
    // The latest slot whose centre is near enough to join a run sequence centred at (row, col) with
    // centre-run length `length`; -1 when none is.
    int lastJoinable(int row, int col, int length) const;
    // Copies the centres and sizes of slots 0..count-1 into the search keys below, and files each slot
    // in its lists.
    void rebuildKeys();
    void clearBands();
    // Files slot i in the row-band list and the cell list of its key centre, or moves it there.
    void fileSlot(int i);
    void refileSlot(int i);

    // Centre row, column and size of each slot, side by side, so that the search for a slot to join
    // reads a few kilobytes instead of every slot's whole record.
    int16_t keyRows[Capacity];
    int16_t keyColumns[Capacity];
    int16_t keySizes[Capacity];

    // Slots filed in numbered lists (linked through next and prev, -1 ending them), so that the search
    // for a slot to join reads only the lists near the run sequence: on noise a family holds thousands
    // of slots spread over the image.
    // Heads a whole-table fill empties for the cost of emptying one filed slot's list.
    static constexpr int headsPerFiledSlot = 32;
    template <int Lists> struct SlotLists {
        int16_t head[Lists];
        int16_t next[Capacity];
        int16_t prev[Capacity];
        int16_t listOf[Capacity];
        void clear() { std::fill(head, head + Lists, static_cast<int16_t>(-1)); }
        // Empties the lists of slots 0..filed-1 (every filed slot records its list, so the other heads are
        // already empty), or every head when that is cheaper: a head written costs a few instructions, a
        // whole-table fill about one per 32 bytes.
        void clearFiled(int filed) {
            if (filed > Lists / headsPerFiledSlot) {
                clear();
                return;
            }
            for (int i = 0; i < filed; ++i)
                head[listOf[i]] = -1;
        }
        void file(int i, int list) {
            listOf[i] = static_cast<int16_t>(list);
            prev[i] = -1;
            next[i] = head[list];
            if (head[list] >= 0) prev[head[list]] = static_cast<int16_t>(i);
            head[list] = static_cast<int16_t>(i);
        }
        void take(int i) {
            if (prev[i] >= 0)
                next[prev[i]] = next[i];
            else
                head[listOf[i]] = next[i];
            if (next[i] >= 0) prev[next[i]] = prev[i];
        }
        void move(int i, int list) {
            if (list == listOf[i]) return;
            take(i);
            file(i, list);
        }
    };
    // A key centre falls in the band of 2^bandShift rows, and of as many columns, that its coordinate
    // shifted right names; since the join test takes coordinate differences as 16 bits, band numbers are
    // taken modulo 2^(16 - bandShift) or a divisor of it, so that a slot on the other side of the 16-bit
    // wrap is still found.
    static constexpr int bandShift = 4;
    // Row bands, modulo 512: rows 0..8191 each have their own list.
    static constexpr int bandCount = 512;
    // Cells: a row band modulo 64 by a column band modulo 128, so 1024 x 2048 pixels before two places
    // share a list. A bigger table costs more to clear per family; a smaller one lengthens the lists on
    // big frames.
    static constexpr int cellRowBands = 64;
    static constexpr int cellColumnBands = 128;
    // A search reaching over at most this many column bands reads cells; a wider one (a long centre run,
    // few of them in a frame) reads whole row bands, which then costs fewer list heads.
    static constexpr int cellSearchBands = 8;
    static int cellOf(int rowBand, int columnBand) {
        return (rowBand & (cellRowBands - 1)) * cellColumnBands + (columnBand & (cellColumnBands - 1));
    }
    SlotLists<bandCount> bands;
    SlotLists<cellRowBands * cellColumnBands> cells;
    // The lists hold only slots below max(filed, count): a collection files slots 0..count-1 as it adds
    // them, and every step that lowers count (compaction, removal) first raises filed to it. A slot below
    // that bound that is not filed names list 0 or a list it left; emptying that list again is harmless.
    int filed = 0;
};

// A scan line: n samples from (x, y), each (dx, dy) from the one before.
struct ScanLine {
    int x;
    int y;
    int dx;
    int dy;
    int n;
};

// The edge walk of one scan line of n samples (n < 8192): alternating falling and rising edges, the first
// one falling, written to edges as sample indices. Returns the edge count (a trailing rise included) and
// sets contrast to the largest grey range met at an edge.
int walkEdges(const uint8_t* samples, int n, int threshold, int16_t* edges, int& contrast);

// Sequences of six edges whose centre run centredSequences tests at once.
constexpr int centreLanes = 8;

// Bit m set where the six edges e[2m] .. e[2m + 5] (m = 0..7; e holds at least 20 edges, each 0..8191)
// may make a finder's run sequence: every sequence whose total W = e[2m + 5] - e[2m] is at least
// 7 and whose centre run c = e[2m + 3] - e[2m + 2] has 2 |7c - 3W| <= W has its bit; others may too.
unsigned centredSequences(const int16_t* e);

// Slope keys pack a slope with a sample index in their low slopeKeyIndexBits bits.
constexpr int slopeKeyIndexBits = 13;

// The state of an edge walk: the sample before the next one, levels and slope keys since the last edge.
struct EdgeWalkState {
    int q;
    int low;
    int high;
    int riseKey;
    int fallKey;
};

// The edges the line's end adds to `count` edges, `last` being the line's last sample as walked. A line
// that ends inside a dark run (a symbol on the image border) closes it one past its last sample. After a
// falling edge the run reaches the end when the grey range never passed the threshold since; otherwise
// the light at the end rose at the steepest rise. Before one, a fall that passed the threshold but that
// no later sample confirmed opens the run when the line ends below mid-range.
int closeLine(const EdgeWalkState& w, int last, int n, int threshold, int16_t* edges, int count);

// The edge walk of one line, kept so that the walk of the same line with every sample inverted (the
// light-on-dark search) can take over its edges: the inverted walk is the same rules on mirrored grey
// levels, so once both walks stand at the same sample in mirrored states, every later edge is the same.
// Usually that happens within the first few edges, and the inverted search costs little more than its
// run tests.
class SharedEdgeWalk {
  public:
    // As walkEdges, remembering the walk.
    int walk(const uint8_t* samples, int n, int threshold, int16_t* edges, int& contrast);
    // As walkEdges on the inverted samples (255 - s), for the samples of the last walk; edges of that walk
    // must still be where it wrote them.
    int walkInverted(const uint8_t* samples, int n, int threshold, int16_t* edges, int& contrast) const;
    // The next inverted walk has no base walk to take over.
    void forget() { edges = nullptr; }

  private:
    // The walk right after an edge and the restart of its levels and slopes.
    struct State {
        int index; // the next sample
        int low;
        int high;
        int riseKey;
        int fallKey;
        int range; // the grey range the edge closed
    };
    static constexpr int maxStates = 8192;

    State states[maxStates];
    int stateCount = 0;
    EdgeWalkState end{}; // the walk when the samples ran out
    int threshold = -1;
    int length = 0;
    const int16_t* edges = nullptr; // the base walk's edges
    int baseCount = 0;              // of which the line's end added none
};
