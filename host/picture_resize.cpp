// Resized copies of pictures (the resized-copy operation, modes 1 and 5).
//
// Resampling is separable. Along each axis a destination pixel takes the
// source pixels its footprint covers, each weighted by the length covered
// (a box filter) when the picture shrinks, and the two nearest source pixel
// centres (linear interpolation, clamped at the edges) when it grows or
// keeps its size; at the same size every pixel maps to itself exactly.
//
// The arithmetic is fixed point: weights of 14 bits that sum to exactly one,
// so a uniform picture stays uniform, and 8 fraction bits kept between the
// passes, so a result is within one of the exact value. Rows are filtered
// across once each, into a small ring of rows that the pass down reads.
#include <algorithm>
#include <cmath>

#include "host/picture.h"

namespace host {
namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;
// Values between the passes: bytes with 8 fraction bits, in 16-bit words.
constexpr int kCarryBits = 8;
constexpr int kAcrossShift = kWeightBits - kCarryBits;
constexpr int kDownShift = kWeightBits + kCarryBits;

// One axis: destination index i reads source indices first[i] ..
// first[i] + taps - 1 with weights[i * taps ..]; every window has the same
// width (unused taps weigh 0) and lies inside the source.
struct Axis {
    int32_t taps = 1;
    std::vector<int32_t> first;
    std::vector<int32_t> weights;
};

// The exact weights of destination index i, as (source index, weight).
void ExactTaps(int32_t source, double scale, int32_t i,
               std::vector<std::pair<int32_t, double>>* t) {
    t->clear();
    if (scale > 1.0) {
        const double begin = i * scale, end = (i + 1) * scale;
        for (int32_t s = int32_t(std::floor(begin)); s < end && s < source; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
            if (covered > 0.0)
                t->push_back({s, covered / scale});
        }
    } else {
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
        const int32_t s0 = int32_t(std::floor(centre));
        const double f = centre - s0;
        t->push_back({s0, 1.0 - f});
        if (f > 0.0)
            t->push_back({std::min(s0 + 1, source - 1), f});
    }
}

Axis MakeAxis(int32_t source, int32_t destination) {
    const double scale = double(source) / double(destination);
    auto exact = std::vector<std::vector<std::pair<int32_t, double>>>(std::size_t(destination));
    Axis axis;
    for (int32_t i = 0; i < destination; ++i) {
        ExactTaps(source, scale, i, &exact[std::size_t(i)]);
        axis.taps = std::max(axis.taps, int32_t(exact[std::size_t(i)].size()));
    }
    const std::size_t taps = std::size_t(axis.taps);
    axis.first.resize(std::size_t(destination));
    axis.weights.assign(std::size_t(destination) * taps, 0);
    for (std::size_t i = 0; i < std::size_t(destination); ++i) {
        const auto& t = exact[i];
        // Taps are consecutive source indices; move a window that would run
        // past the last one back, its extra taps weighing nothing.
        const int32_t first = std::min(t.front().first, source - axis.taps);
        axis.first[i] = first;
        int32_t* w = &axis.weights[i * taps];
        int32_t sum = 0;
        std::size_t heaviest = 0;
        for (const auto& [index, weight] : t) {
            const std::size_t k = std::size_t(index - first);
            w[k] = int32_t(std::lround(weight * kWeightOne));
            sum += w[k];
            if (w[k] > w[heaviest])
                heaviest = k;
        }
        w[heaviest] += kWeightOne - sum;
    }
    return axis;
}

// One memory row filtered across: `channels` bytes per source pixel into
// `channels` words per destination pixel. `fixedTaps` 0 reads the axis's
// width; the widths that occur most are compiled as constants.
template <int channels, int fixedTaps>
void FilterAcross(const uint8_t* in, const Axis& axis, uint16_t* out) {
    const std::size_t taps = fixedTaps > 0 ? std::size_t(fixedTaps) : std::size_t(axis.taps);
    const std::size_t width = axis.first.size();
    const int32_t* w = axis.weights.data();
    for (std::size_t x = 0; x < width; ++x, w += taps, out += channels) {
        const uint8_t* p = in + std::size_t(axis.first[x]) * channels;
        int32_t sum[channels];
        for (int c = 0; c < channels; ++c)
            sum[c] = 1 << (kAcrossShift - 1);
        for (std::size_t k = 0; k < taps; ++k, p += channels)
            for (int c = 0; c < channels; ++c)
                sum[c] += w[k] * p[c];
        for (int c = 0; c < channels; ++c)
            out[c] = uint16_t(sum[c] >> kAcrossShift);
    }
}

template <int channels> void FilterAcross(const uint8_t* in, const Axis& axis, uint16_t* out) {
    switch (axis.taps) {
    case 1:
        return FilterAcross<channels, 1>(in, axis, out);
    case 2:
        return FilterAcross<channels, 2>(in, axis, out);
    case 3:
        return FilterAcross<channels, 3>(in, axis, out);
    case 4:
        return FilterAcross<channels, 4>(in, axis, out);
    default:
        return FilterAcross<channels, 0>(in, axis, out);
    }
}

void FilterAcross(int channels, const uint8_t* in, const Axis& axis, uint16_t* out) {
    switch (channels) {
    case 1:
        return FilterAcross<1>(in, axis, out);
    case 3:
        return FilterAcross<3>(in, axis, out);
    default:
        return FilterAcross<4>(in, axis, out);
    }
}

// Rows filtered across, kept while the pass down still needs them. Windows
// move down monotonically and are `taps` rows tall, so the rows of one
// window fall into distinct slots of a ring of that many rows.
class RowRing {
public:
    RowRing(const Picture& source, const Axis& across, int channels, int32_t slots)
        : source_(source), across_(across), channels_(channels),
          length_(across.first.size() * std::size_t(channels)), rows_(length_ * std::size_t(slots)),
          held_(std::size_t(slots), -1) {}

    const uint16_t* Row(int32_t row) {
        const std::size_t slot = std::size_t(row) % held_.size();
        uint16_t* words = &rows_[slot * length_];
        if (held_[slot] != row) {
            FilterAcross(channels_, source_.MemoryRow(row), across_, words);
            held_[slot] = row;
        }
        return words;
    }

private:
    const Picture& source_;
    const Axis& across_;
    int channels_;
    std::size_t length_;
    std::vector<uint16_t> rows_;
    std::vector<int32_t> held_;
};

// One destination row from the `taps` rows of its window, as bytes, in one
// pass over the row, in 16-bit lanes: each product keeps its high half
// (weights of 15 bits, so the result has 7 fraction bits). Truncation
// loses under one unit a tap, far less than the half a byte that rounding
// leaves, so a uniform row stays uniform.
template <int taps>
void FilterDown(const uint16_t* const* in, const int32_t* w, std::size_t n, uint8_t* out) {
    constexpr int kHalfShift = 15 - kWeightBits; // weights of 15 bits
    constexpr int kResultBits = kCarryBits + 15 - 16;
    uint16_t weight[taps];
    for (int k = 0; k < taps; ++k)
        weight[k] = uint16_t(w[k] << kHalfShift);
    for (std::size_t j = 0; j < n; ++j) {
        uint16_t sum = uint16_t(1) << (kResultBits - 1);
        for (int k = 0; k < taps; ++k)
            sum = uint16_t(sum + uint16_t((uint32_t(weight[k]) * uint32_t(in[k][j])) >> 16));
        out[j] = uint8_t(sum >> kResultBits);
    }
}

// The same for any window, a row at a time into `sums`.
void FilterDownAnyWidth(const uint16_t* const* in, const int32_t* w, std::size_t taps,
                        std::vector<uint32_t>& sums, uint8_t* out) {
    uint32_t* sum = sums.data();
    std::fill(sums.begin(), sums.end(), uint32_t(1) << (kDownShift - 1));
    for (std::size_t k = 0; k < taps; ++k)
        for (std::size_t j = 0; j < sums.size(); ++j)
            sum[j] += uint32_t(w[k]) * in[k][j];
    for (std::size_t j = 0; j < sums.size(); ++j)
        out[j] = uint8_t(sum[j] >> kDownShift);
}

void FilterDown(RowRing& ring, const Axis& down, std::size_t row, std::vector<uint32_t>& sums,
                std::vector<const uint16_t*>& in, std::vector<uint8_t>& out) {
    const std::size_t taps = std::size_t(down.taps);
    for (std::size_t k = 0; k < taps; ++k)
        in[k] = ring.Row(down.first[row] + int32_t(k));
    const int32_t* w = &down.weights[row * taps];
    switch (taps) {
    case 1:
        return FilterDown<1>(in.data(), w, out.size(), out.data());
    case 2:
        return FilterDown<2>(in.data(), w, out.size(), out.data());
    case 3:
        return FilterDown<3>(in.data(), w, out.size(), out.data());
    case 4:
        return FilterDown<4>(in.data(), w, out.size(), out.data());
    default:
        return FilterDownAnyWidth(in.data(), w, taps, sums, out.data());
    }
}

// Filtered bytes (`channels` per pixel, memory order) into a row of the copy.
void StoreRow(const std::vector<uint8_t>& v, int channels, int bits, std::size_t width,
              uint8_t* out) {
    if (bits == 8 && channels == 1) {
        std::copy(v.begin(), v.begin() + std::ptrdiff_t(width), out);
    } else if (bits == 8) {
        for (std::size_t x = 0; x < width; ++x) {
            const uint8_t* p = &v[x * std::size_t(channels)];
            out[x] = Luminance(p[2], p[1], p[0]);
        }
    } else if (channels == 1) {
        for (std::size_t x = 0; x < width; ++x)
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v[x];
    } else {
        std::copy(v.begin(), v.begin() + std::ptrdiff_t(width * std::size_t(channels)), out);
    }
}

} // namespace

Ref<Picture> Picture::ResizedCopy(int32_t width, int32_t height, int32_t mode) const {
    if (width <= 0 || height <= 0 || (mode != TPicture::kTrueColour && mode != TPicture::kGrey))
        return nullptr;
    const int bits = mode == TPicture::kGrey ? 8 : (Bits() == 32 ? 32 : 24);
    Ref<Picture> copy = Create(width, height, bits);
    if (!copy)
        return nullptr;

    const uint32_t alphaFlags =
        TPicture::kHasAlpha | TPicture::kAlphaIsTransparency | TPicture::kPremultiplied;
    copy->CopyDescriptionFrom(*this, bits == 32 ? 0u : alphaFlags);
    if (width == Width() && height == Height() && bits == Bits()) {
        // Every pixel maps to itself: the rows as they are.
        for (int32_t row = 0; row < height; ++row)
            std::copy(MemoryRow(row), MemoryRow(row) + Stride(), copy->MemoryRow(row));
        return copy;
    }

    // Every byte of a source pixel is filtered as a channel of its own; a
    // grey picture is one channel that blue, green and red repeat.
    const int channels = Bits() / 8;
    const Axis across = MakeAxis(Width(), width);
    const Axis down = MakeAxis(Height(), height);
    RowRing ring(*this, across, channels, down.taps);

    const std::size_t values = std::size_t(width) * std::size_t(channels);
    std::vector<uint32_t> sums(values);
    std::vector<const uint16_t*> window(std::size_t(down.taps));
    std::vector<uint8_t> filtered(values);
    for (int32_t row = 0; row < height; ++row) {
        FilterDown(ring, down, std::size_t(row), sums, window, filtered);
        StoreRow(filtered, channels, bits, std::size_t(width), copy->MemoryRow(row));
    }
    return copy;
}

} // namespace host
