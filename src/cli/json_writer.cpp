/*
 * Builds an indented JSON document in one string. Each key, value and opening bracket passes
 * through beforeValue, which places commas and line breaks from a stack holding one flag per open
 * container. A key sets a mark that keeps its value on the same line. Callers pair each key with a
 * value and each begin with the matching end; a second outermost value, or a close with nothing
 * open or right after a key, throws std::logic_error.
 */
#include "cli/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kalvo {

namespace {}  // namespace

// Meant for multi-byte sequences: a first byte below 0x80 also gives 0, so quoted handles ASCII
// before calling. `at` must lie inside `text`, as the first byte is read without a check.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 could start only overlong forms, so the range begins at 0xC2 and the two-byte
    // case needs no later check.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

namespace {

// A Latin-1 byte is its own code point, and from 0x80 up it takes two UTF-8 bytes: 0xE9 becomes C3
// A9.
void appendLatin1(std::string& out, unsigned char c) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

namespace {

enum class NonUtf8 { Latin1, SurrogateEscape };

std::string quoted(std::string_view text, NonUtf8 other) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                if (other == NonUtf8::Latin1) {
                    appendLatin1(out, c);
                } else {
                    out += "\\udc";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                }
                // Only the one bad byte is consumed, so a valid sequence right after it is still
                // recognised.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace

std::string jsonString(std::string_view text) {
    return quoted(text, NonUtf8::Latin1);
}

std::string jsonPathString(std::string_view path) {
    return quoted(path, NonUtf8::SurrogateEscape);
}

void JsonWriter::newLine() {
    m_out += '\n';
    m_out.append(2 * m_hasItems.size(), ' ');
}

void JsonWriter::beforeValue() {
    // The value after a key belongs to a member that key() has already separated and counted, so
    // it gets no comma or new line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasItems.empty()) {
        if (!m_out.empty())
            throw std::logic_error("JsonWriter: a second top-level value");
        return;
    }
    if (m_hasItems.back())
        m_out += ',';
    m_hasItems.back() = true;
    newLine();
}

void JsonWriter::open(char bracket) {
    beforeValue();
    m_out += bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::close(char bracket) {
    if (m_hasItems.empty() || m_afterKey)
        throw std::logic_error("JsonWriter: nothing to close");
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    // The flag is popped first, so the closing bracket lines up with the line that opened it; an
    // empty container stays on one line as {} or [].
    if (hadItems)
        newLine();
    m_out += bracket;
    if (m_hasItems.empty())
        m_out += '\n';
}

void JsonWriter::beginObject() {
    open('{');
}
void JsonWriter::endObject() {
    close('}');
}
void JsonWriter::beginArray() {
    open('[');
}
void JsonWriter::endArray() {
    close(']');
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    m_out += jsonString(name);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    m_out += jsonString(text);
}

void JsonWriter::pathValue(std::string_view path) {
    beforeValue();
    m_out += jsonPathString(path);
}

void JsonWriter::value(int64_t number) {
    beforeValue();
    m_out += std::to_string(number);
}

void JsonWriter::value(float number) {
    finiteNumber(number);
}

void JsonWriter::value(double number) {
    finiteNumber(number);
}

// The shortest text that reads back as the same value; JSON has no NaN or infinity.
template <class Real>
void JsonWriter::finiteNumber(Real number) {
    if (!std::isfinite(number)) {
        // null() calls beforeValue itself, so this branch must come before the call below, or the
        // separator would be written twice.
        null();
        return;
    }
    beforeValue();
    // 32 characters are enough for the shortest form of a double: -1.7976931348623157e+308 takes
    // 24.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    m_out.append(buffer.data(), result.ptr);
}

void JsonWriter::value(bool flag) {
    beforeValue();
    m_out += flag ? "true" : "false";
}

void JsonWriter::null() {
    beforeValue();
    m_out += "null";
}

}  // namespace kalvo
