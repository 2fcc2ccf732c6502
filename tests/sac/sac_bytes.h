#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::testing {

/// Builds the bytes of a small SAC file position by position, without Kalvo's own encoder, so
/// that the encoder and the readers can be checked against it. Starts from a plausible
/// little-endian time series: every number undefined except delta 0.01, b 0, e, the reference
/// time 2020/100 10:20:30.400, nvhdr 6, npts, iftype 1, iztype 11, leven 1; every text
/// undefined except kstnm "STA" and kcmpnm "BHZ".
class SacBytes {
  public:
    explicit SacBytes(const std::vector<float>& samples = {1.0f, 2.0f, 3.0f}) {
        m_bytes.assign(632, 0);
        for (int p = 1; p <= 277; p += 4)
            real(p, -12345.0f);
        for (int p = 281; p <= 437; p += 4)
            integer(p, -12345);
        text(441, "-12345", 8);
        text(449, "-12345", 16);
        for (int p = 465; p <= 625; p += 8)
            text(p, "-12345", 8);
        real(1, 0.01f);
        real(21, 0.0f);
        real(25, samples.empty() ? 0.0f : 0.01f * static_cast<float>(samples.size() - 1));
        integer(281, 2020);
        integer(285, 100);
        integer(289, 10);
        integer(293, 20);
        integer(297, 30);
        integer(301, 400);
        integer(305, 6);
        integer(317, static_cast<int32_t>(samples.size()));
        integer(341, 1);
        integer(349, 11);
        integer(421, 1);
        text(441, "STA", 8);
        text(601, "BHZ", 8);
        setSamples(samples);
    }

    SacBytes& real(int position, float value) {
        return word(position, std::bit_cast<uint32_t>(value));
    }
    SacBytes& integer(int position, int32_t value) {
        return word(position, static_cast<uint32_t>(value));
    }
    /// Little-endian word at a 1-based position; the file grows when needed.
    SacBytes& word(int position, uint32_t v) {
        grow(position + 3);
        for (int i = 0; i < 4; ++i)
            m_bytes[static_cast<size_t>(position - 1 + i)] =
                static_cast<unsigned char>(v >> (8 * i));
        return *this;
    }
    /// Blank-padded text; raw bytes (NUL, above 127) pass through.
    SacBytes& text(int position, std::string_view value, int width) {
        grow(position + width - 1);
        for (int i = 0; i < width; ++i)
            m_bytes[static_cast<size_t>(position - 1 + i)] =
                static_cast<unsigned char>(i < static_cast<int>(value.size()) ? value[i] : ' ');
        return *this;
    }
    /// Replaces everything behind the header with these samples.
    SacBytes& setSamples(const std::vector<float>& samples) {
        m_bytes.resize(632);
        for (size_t k = 0; k < samples.size(); ++k)
            real(633 + 4 * static_cast<int>(k), samples[k]);
        return *this;
    }
    /// Cuts the file to `size` bytes or pads it with `fill`.
    SacBytes& resize(size_t size, unsigned char fill = 0) {
        m_bytes.resize(size, fill);
        return *this;
    }

    const std::vector<unsigned char>& bytes() const { return m_bytes; }

    /// The big-endian twin: every 4-byte word outside the texts (positions 441-632) reversed.
    std::vector<unsigned char> swapped() const {
        std::vector<unsigned char> out = m_bytes;
        for (size_t off = 0; off + 4 <= out.size(); off += 4) {
            if (off >= 440 && off < 632)
                continue;
            std::swap(out[off], out[off + 3]);
            std::swap(out[off + 1], out[off + 2]);
        }
        return out;
    }

  private:
    void grow(int lastPosition) {
        if (m_bytes.size() < static_cast<size_t>(lastPosition))
            m_bytes.resize(static_cast<size_t>(lastPosition), 0);
    }
    std::vector<unsigned char> m_bytes;
};

/// Little-endian 32-bit word at a 1-based position of a byte vector.
inline uint32_t wordAt(const std::vector<unsigned char>& bytes, int position) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes.at(static_cast<size_t>(position - 1 + i));
    return v;
}
inline int32_t intAt(const std::vector<unsigned char>& bytes, int position) {
    return static_cast<int32_t>(wordAt(bytes, position));
}
inline float realAt(const std::vector<unsigned char>& bytes, int position) {
    return std::bit_cast<float>(wordAt(bytes, position));
}
inline std::string textAt(const std::vector<unsigned char>& bytes, int position, int width) {
    return std::string(bytes.begin() + position - 1, bytes.begin() + position - 1 + width);
}

}  // namespace kalvo::testing
