#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kalvo {

/// The four bytes of a 32-bit value in reverse order.
constexpr uint32_t byteSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

/// A 32-bit number (int32_t, uint32_t or float) stored little-endian at `bytes`.
template <class T>
T loadLittle32(const std::byte* bytes) {
    static_assert(sizeof(T) == 4);
    uint32_t raw;
    std::memcpy(&raw, bytes, 4);
    if constexpr (std::endian::native == std::endian::big)
        raw = byteSwap32(raw);
    return std::bit_cast<T>(raw);
}

/// Stores a 32-bit number little-endian at `bytes`.
template <class T>
void storeLittle32(std::byte* bytes, T value) {
    static_assert(sizeof(T) == 4);
    uint32_t raw = std::bit_cast<uint32_t>(value);
    if constexpr (std::endian::native == std::endian::big)
        raw = byteSwap32(raw);
    std::memcpy(bytes, &raw, 4);
}

/// Reverses every 4-byte word of `bytes` in place (a trailing partial word is left alone).
inline void reverseWords(std::span<std::byte> bytes) {
    const std::size_t words = bytes.size() / 4;
    std::byte* p = bytes.data();
    for (std::size_t i = 0; i < words; ++i, p += 4) {
        uint32_t raw;
        std::memcpy(&raw, p, 4);
        raw = byteSwap32(raw);
        std::memcpy(p, &raw, 4);
    }
}

}  // namespace kalvo
