#pragma once

// Value types of the Aztec decoder: the single-precision number class, integer and float points, the
// byte image that holds every map of a decode, and the growable text buffer.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace az {

// One float with the decoder's own rounding to int: (value + 0.5) truncated toward zero. Every pixel
// and module index derived from a float coordinate goes through that rule.
struct xFloat {
    float value = 0;

    xFloat() = default;
    xFloat(float v) : value(v) {}
    xFloat(int v) : value(static_cast<float>(v)) {}

    xFloat& operator=(float v) {
        value = v;
        return *this;
    }
    xFloat& operator=(int v) {
        value = static_cast<float>(v);
        return *this;
    }

    xFloat operator+() const { return *this; }
    xFloat operator-() const { return xFloat(-value); }
    xFloat operator+(xFloat o) const { return xFloat(value + o.value); }
    xFloat operator+(float o) const { return xFloat(value + o); }
    xFloat operator+(int o) const { return xFloat(value + static_cast<float>(o)); }
    xFloat operator-(xFloat o) const { return xFloat(value - o.value); }
    xFloat operator-(float o) const { return xFloat(value - o); }
    xFloat operator-(int o) const { return xFloat(value - static_cast<float>(o)); }
    xFloat operator*(xFloat o) const { return xFloat(value * o.value); }
    xFloat operator*(float o) const { return xFloat(value * o); }
    xFloat operator*(int o) const { return xFloat(value * static_cast<float>(o)); }
    xFloat operator/(xFloat o) const { return xFloat(value / o.value); }
    xFloat operator/(int o) const { return xFloat(value / static_cast<float>(o)); }
    xFloat& operator+=(xFloat o) {
        value += o.value;
        return *this;
    }
    xFloat& operator+=(int o) {
        value += static_cast<float>(o);
        return *this;
    }

    bool operator==(xFloat o) const { return value == o.value; }
    bool operator!=(xFloat o) const { return value != o.value; }
    bool operator<(xFloat o) const { return value < o.value; }
    bool operator>(xFloat o) const { return value > o.value; }
    bool operator>=(xFloat o) const { return value >= o.value; }
    bool operator==(int o) const { return value == static_cast<float>(o); }
    bool operator<(int o) const { return value < static_cast<float>(o); }
    bool operator<=(int o) const { return value <= static_cast<float>(o); }
    bool operator>(int o) const { return value > static_cast<float>(o); }

    explicit operator float() const { return value; }
    // Rounds as described above. A NaN or a value beyond +-saturation (parallel lines meet at infinity,
    // a point on the vanishing line) gives a far-outside coordinate instead of undefined behaviour, and
    // stays small enough that differences of two such values cannot overflow.
    explicit operator int() const { return ToInt(value); }

    static constexpr int saturation = 1 << 28;
    static int ToInt(float v) {
        const float r = v + 0.5f;
        if (std::isnan(r)) return -saturation;
        if (r >= static_cast<float>(saturation)) return saturation;
        if (r <= -static_cast<float>(saturation)) return -saturation;
        return static_cast<int>(r);
    }
};

inline xFloat operator+(float a, xFloat b) {
    return xFloat(a + b.value);
}
inline xFloat operator*(int a, xFloat b) {
    return xFloat(static_cast<float>(a) * b.value);
}
inline xFloat operator*(float a, xFloat b) {
    return xFloat(a * b.value);
}

inline xFloat Abs(xFloat a) {
    return xFloat(std::fabs(a.value));
}
inline int Abs(int a) {
    return a < 0 ? -a : a;
}
// sqrt(a^2 + b^2) formed in double and narrowed to float.
inline xFloat Norma(xFloat a, xFloat b) {
    const double x = a.value;
    const double y = b.value;
    return xFloat(static_cast<float>(std::sqrt(x * x + y * y)));
}

struct T_int_Delta_Point {
    int dx = 0;
    int dy = 0;
    T_int_Delta_Point() = default;
    T_int_Delta_Point(int x, int y) : dx(x), dy(y) {}
    xFloat Norma() const { return az::Norma(xFloat(dx), xFloat(dy)); }
};
inline xFloat Norma(const T_int_Delta_Point& d) {
    return d.Norma();
}

struct T_xFloat_Point;

struct T_int_Point {
    int x = 0; // column
    int y = 0; // row
    T_int_Point() = default;
    T_int_Point(int cx, int cy) : x(cx), y(cy) {}
    T_int_Point& operator=(const T_xFloat_Point& p);
    bool operator==(const T_int_Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const T_int_Point& o) const { return !(*this == o); }
    T_int_Delta_Point operator-(const T_int_Point& o) const { return {x - o.x, y - o.y}; }
};

struct T_xFloat_Delta_Point {
    xFloat dx;
    xFloat dy;
    T_xFloat_Delta_Point() = default;
    T_xFloat_Delta_Point(xFloat x, xFloat y) : dx(x), dy(y) {}
    T_xFloat_Delta_Point operator*(int k) const { return {dx * k, dy * k}; }
    T_xFloat_Delta_Point operator/(int k) const { return {dx / k, dy / k}; }
    T_xFloat_Delta_Point operator/(xFloat k) const { return {dx / k, dy / k}; }
    xFloat Norma() const { return az::Norma(dx, dy); }
};
inline xFloat Norma(const T_xFloat_Delta_Point& d) {
    return d.Norma();
}

struct T_xFloat_Point {
    xFloat x; // column
    xFloat y; // row
    T_xFloat_Point() = default;
    T_xFloat_Point(xFloat cx, xFloat cy) : x(cx), y(cy) {}
    T_xFloat_Point& operator=(const T_int_Point& p) {
        x = p.x;
        y = p.y;
        return *this;
    }
    T_xFloat_Delta_Point operator-(const T_xFloat_Point& o) const { return {x - o.x, y - o.y}; }
    T_xFloat_Point operator+(const T_xFloat_Delta_Point& d) const { return {x + d.dx, y + d.dy}; }
    T_xFloat_Point operator-(const T_xFloat_Delta_Point& d) const { return {x - d.dx, y - d.dy}; }
    T_xFloat_Point& operator+=(const T_xFloat_Delta_Point& d) {
        x += d.dx;
        y += d.dy;
        return *this;
    }
};

inline T_int_Point& T_int_Point::operator=(const T_xFloat_Point& p) {
    x = static_cast<int>(p.x);
    y = static_cast<int>(p.y);
    return *this;
}

inline T_xFloat_Point Middle(const T_xFloat_Point& a, const T_xFloat_Point& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// A byte image of a fixed allocated size (maxRows x maxCols) and a smaller size in use (rows x cols).
// The rows in use lie one after another, `cols` apart, so that a small image in an array made for a
// large one stays in few pages and cache lines; every row pointer up to maxRows stays inside the
// storage.
template <typename T> class ovSimpleArray2D {
    static_assert(sizeof(T) == 1, "byte images only: rows are copied as blocks of bytes");

  public:
    ovSimpleArray2D() = default;
    ovSimpleArray2D(int maxRowsIn, int maxColsIn) : maxRows(maxRowsIn), maxCols(maxColsIn) { Init(); }
    ovSimpleArray2D(const ovSimpleArray2D&) = delete;
    ovSimpleArray2D& operator=(const ovSimpleArray2D&) = delete;

    int RowQ() const { return rows; }
    int ColQ() const { return cols; }
    int MaxRow() const { return maxRows; }
    int MaxCol() const { return maxCols; }
    // Distance between the starts of two rows in use.
    int Stride() const { return stride; }

    // Largest image one array holds (a gigapixel): a larger request is refused as out of memory
    // instead of being handed to the allocator.
    static constexpr size_t maxPixels = size_t{1} << 30;

    void Init() {
        if (maxRows <= 0 || maxCols <= 0) return;
        if (static_cast<size_t>(maxRows) * static_cast<size_t>(maxCols) > maxPixels) throw std::bad_alloc();
        data.reset(new T[static_cast<size_t>(maxRows) * static_cast<size_t>(maxCols)]);
        rowPointers.reset(new T*[static_cast<size_t>(maxRows)]);
        LayRows(maxCols);
    }
    void Free() {
        data.reset();
        rowPointers.reset();
    }
    void SetMaxSize(int newMaxRows, int newMaxCols) {
        if (newMaxRows == maxRows && newMaxCols == maxCols) return;
        Free();
        maxRows = newMaxRows;
        maxCols = newMaxCols;
        Init();
    }
    void SetMaxSize(const ovSimpleArray2D& o) { SetMaxSize(o.maxRows, o.maxCols); }
    // Moves the rows to `cols` apart when the width changes: what the rows held is not kept.
    void SetRowCol(int r, int c) {
        rows = r < maxRows ? r : maxRows;
        cols = c < maxCols ? c : maxCols;
        if (cols > 0 && cols != stride && data) LayRows(cols);
    }
    void SetRowCol(const ovSimpleArray2D& o) { SetRowCol(o.rows, o.cols); }
    void Assign(unsigned char* const* rowPtrs, int r, int c) {
        SetRowCol(r, c);
        if (rows <= 0 || cols <= 0) return;
        for (int i = 0; i < rows; ++i)
            std::memcpy(rowPointers[i], rowPtrs[i], static_cast<size_t>(cols) * sizeof(T));
    }
    void Assign(const ovSimpleArray2D& o) {
        SetRowCol(o.rows, o.cols);
        if (rows <= 0 || cols <= 0) return;
        for (int i = 0; i < rows; ++i)
            std::memcpy(rowPointers[i], o.Get(i), static_cast<size_t>(cols) * sizeof(T));
    }
    T* Get(int r) const { return (r < 0 || r >= maxRows || !data) ? nullptr : rowPointers[r]; }
    T* operator[](int r) const { return Get(r); }
    // Every row's start, for passes over whole blocks of rows; null before the first SetMaxSize.
    T* const* Rows() const { return rowPointers.get(); }

  private:
    // Row r at r * step, for every r below maxRows: step <= maxCols keeps each row inside the storage.
    void LayRows(int step) {
        stride = step;
        for (int r = 0; r < maxRows; ++r)
            rowPointers[r] = data.get() + static_cast<size_t>(r) * static_cast<size_t>(step);
    }

    int maxRows = 0;
    int maxCols = 0;
    int rows = 0;
    int cols = 0;
    int stride = 0;
    std::unique_ptr<T*[]> rowPointers;
    std::unique_ptr<T[]> data;
};

class ovByteArray2D : public ovSimpleArray2D<unsigned char> {
  public:
    ovByteArray2D() = default;
    ovByteArray2D(int maxRowsIn, int maxColsIn) : ovSimpleArray2D<unsigned char>(maxRowsIn, maxColsIn) {}
};

int ovStrLen(const char* s);

// Growable text that may hold zero bytes; always terminated after `length` bytes (except after
// Clear). Capacity grows in steps of 64 bytes and never shrinks.
template <typename C> class ovBaseString {
  public:
    ovBaseString() = default;
    ovBaseString(const ovBaseString&) = delete;
    ovBaseString& operator=(const ovBaseString& o) {
        if (this != &o) Init(o.buffer.get(), o.length, 0, -1);
        return *this;
    }
    ovBaseString& operator=(const C* s) {
        if (s == nullptr)
            Realloc(0);
        else
            Init(s);
        return *this;
    }

    const C* c_str() const { return buffer.get(); }
    int GetLength() const { return length; }
    int GetCapacity() const { return capacity; }
    void Clear() { length = 0; }

    void Realloc(int n) {
        const int size = (n & ~63) + 64;
        if (capacity <= size) {
            std::unique_ptr<C[]> fresh(new C[static_cast<size_t>(size)]);
            for (int i = 0; i < length && i < size; ++i)
                fresh[i] = buffer[i];
            buffer = std::move(fresh);
            capacity = size;
        }
        length = n;
        buffer[n] = 0;
    }
    void Init(const C* src, int len, int start, int count) {
        int k = len - start;
        if (k > 0) {
            if (count >= 0 && count < k) k = count;
            // src may be this string's own buffer: keep it alive across the reallocation.
            std::unique_ptr<C[]> copy(new C[static_cast<size_t>(k)]);
            for (int i = 0; i < k; ++i)
                copy[i] = src[start + i];
            Realloc(k);
            for (int i = 0; i < k; ++i)
                buffer[i] = copy[i];
        } else {
            Realloc(0);
        }
    }
    void Init(const C* s) { Init(s, ovStrLen(s), 0, -1); }
    void Add(const C* s, int n) {
        if (length == 0) {
            Init(s, n, 0, -1);
            return;
        }
        if (n <= 0) return;
        const int old = length;
        std::unique_ptr<C[]> copy(new C[static_cast<size_t>(n)]);
        for (int i = 0; i < n; ++i)
            copy[i] = s[i];
        Realloc(old + n);
        for (int i = 0; i < n; ++i)
            buffer[old + i] = copy[i];
    }
    void Add(const C* s) { Add(s, ovStrLen(s)); }
    void Add(C c) {
        const int old = length;
        Realloc(old + 1);
        buffer[old] = c;
    }

  private:
    std::unique_ptr<C[]> buffer;
    int length = 0;
    int capacity = 0;
};

template <typename T> void Swap(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// Reverses a[first..last] in place.
template <typename T> void SwapArray(T* a, int first, int last) {
    const int n = (last - first + 1) / 2;
    for (int i = 0; i < n; ++i)
        Swap(a[first + i], a[last - i]);
}

// The decoder's diagnostic hook: the library writes no log, so both do nothing.
inline void LOG_Printf(const char*, ...) {}
inline int LOG_Need() {
    return 0;
}

} // namespace az
