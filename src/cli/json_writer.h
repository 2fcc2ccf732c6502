#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo {

/// A small streaming JSON writer: objects, arrays, strings, numbers, Booleans and null, with
/// two-space indentation. Strings are escaped (quote, backslash, control characters); bytes
/// that are not valid UTF-8 (SAC texts and file names are 8-bit) are taken as Latin-1, so the
/// output is always valid JSON. Numbers are written as numbers: reals in their shortest form
/// that reads back to the same value, infinities and NaN as null.
class JsonWriter {
  public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The name of the next member of the current object.
    void key(std::string_view name);

    void value(std::string_view text);
    /// A file name or path (jsonPathString).
    void pathValue(std::string_view path);
    void value(const char* text) { value(std::string_view(text)); }
    void value(int64_t number);
    void value(int32_t number) { value(static_cast<int64_t>(number)); }
    void value(float number);
    void value(double number);
    void value(bool flag);
    void null();

    /// The document written so far, with a final line end once the outermost value is closed.
    const std::string& text() const { return m_out; }

  private:
    void beforeValue();
    template <class Real>
    void finiteNumber(Real number);
    void newLine();
    void open(char bracket);
    void close(char bracket);
    std::string m_out;
    // One entry per open container: whether it already holds a member.
    std::vector<bool> m_hasItems;
    bool m_afterKey = false;
};

/// Length of the valid UTF-8 sequence that starts at byte `at` of `text`, or 0 when none does
/// (overlong forms, surrogates and values beyond U+10FFFF are not UTF-8).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

/// `text` as a JSON string literal, quotes included. Bytes that are not UTF-8 are read as
/// Latin-1 (the 8-bit texts of SAC headers).
std::string jsonString(std::string_view text);
/// A file name or path as a JSON string literal from which its bytes can be restored: UTF-8 as
/// it is, and every byte that is not UTF-8 as the lone surrogate U+DC80 + (byte - 0x80), the
/// convention of Python's "surrogateescape" (os.fsencode gives the bytes back).
std::string jsonPathString(std::string_view path);

}  // namespace kalvo
