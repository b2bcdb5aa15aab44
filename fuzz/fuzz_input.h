#pragma once

// The shape of a fuzz input: option ints first, then an image of at most 256 x 256 pixels.
//
//   option int: one byte b; b < 0xF0 gives the small value b - 0x40 (-64..175), else the next four
//               bytes give any 32-bit value (little-endian), so both everyday and extreme values
//               are a byte or two away from each other
//   image:      a byte for rows - 1 and a byte for columns - 1, then the pixels row by row; when the
//               input ends early the pixels given so far repeat (all 0 when there are none)
//
// Missing bytes read as 0. Each target connects its decoder once per process: connecting clears megabytes
// of work storage, which would take most of every run; each input makes, uses and deletes its own
// options handle on it (connect, disconnect and handle misuse have their own tests). The seed writer of the
// test bench uses the Append functions below, so the committed seeds and the targets read the same layout.
// Header only, no dependencies: each family's target is one file that reads its option record and runs its
// call sequence.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zfuzz {

constexpr int kMaxSide = 256;         // largest image side a target builds
constexpr uint8_t kWideInt = 0xF0;    // marks a four-byte option value
constexpr int kSmallIntOffset = 0x40; // byte b below kWideInt stands for b - 0x40

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    int optionInt() {
        const uint8_t b = byte();
        if (b < kWideInt) return static_cast<int>(b) - kSmallIntOffset;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= static_cast<uint32_t>(byte()) << (8 * k);
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }

    // A record of 32-bit ints (an options record) read field by field.
    template <typename Record> Record optionRecord() {
        static_assert(sizeof(Record) % sizeof(int32_t) == 0, "a record of ints");
        int32_t fields[sizeof(Record) / sizeof(int32_t)];
        for (int32_t& f : fields)
            f = optionInt();
        Record r;
        std::memcpy(&r, fields, sizeof r);
        return r;
    }

    // The rest of the input as an image.
    struct Image {
        int rows = 0;
        int cols = 0;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t*> rowPointers;
    };
    Image image() {
        Image im;
        im.rows = 1 + byte();
        im.cols = 1 + byte();
        const size_t n = static_cast<size_t>(im.rows) * static_cast<size_t>(im.cols);
        im.pixels.assign(n, 0);
        const size_t given = size_ - at_;
        for (size_t i = 0; given > 0 && i < n; ++i)
            im.pixels[i] = data_[at_ + i % given];
        at_ = size_;
        for (int r = 0; r < im.rows; ++r)
            im.rowPointers.push_back(im.pixels.data() + static_cast<size_t>(r) * im.cols);
        return im;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline void AppendOptionInt(std::vector<uint8_t>& out, int v) {
    if (v >= -kSmallIntOffset && v < kWideInt - kSmallIntOffset) {
        out.push_back(static_cast<uint8_t>(v + kSmallIntOffset));
        return;
    }
    out.push_back(kWideInt);
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// rows and cols are 1..kMaxSide; pixels holds rows x cols bytes.
inline void AppendImage(std::vector<uint8_t>& out, int rows, int cols, const uint8_t* pixels) {
    out.push_back(static_cast<uint8_t>(rows - 1));
    out.push_back(static_cast<uint8_t>(cols - 1));
    out.insert(out.end(), pixels, pixels + static_cast<size_t>(rows) * static_cast<size_t>(cols));
}

// Reads every byte of a returned text so that the sanitizers see a text that runs past its buffer.
template <typename Unit> unsigned touch(const Unit* text, int length) {
    unsigned sum = 0;
    if (text == nullptr) return 0;
    for (int i = 0; i <= length; ++i)
        sum += static_cast<unsigned>(text[i]);
    return sum;
}

} // namespace zfuzz

// Defines the libFuzzer entry point around `run(zfuzz::Input&)`.
#define ZEMBRA_FUZZ_TARGET(run)                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                                \
        static const int initialised = Connect_Total_Decoder();                                              \
        (void)initialised;                                                                                   \
        zfuzz::Input input(data, size);                                                                      \
        run(input);                                                                                          \
        return 0;                                                                                            \
    }
