/*
 * The tests drive the JSON writer and the path quoting in memory, then hand the result to a Python
 * JSON reader, so the expected values describe what a reader gets back rather than the exact text
 * written. The last test stays in C++ and checks which call orders make the writer throw.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <limits>

#include "support/kalvo_run.h"

namespace kalvo {
namespace {

// What Python makes of the writer's output is the test: valid JSON, the same texts and numbers.
TEST(JsonWriterTest, WritesWhatAJsonReaderReadsBack) {
    JsonWriter json;
    json.beginObject();
    json.key("text");
    json.value(std::string_view("q\"b\\s\x01 t\tn\n\x7f", 12));
    json.key("latin1");
    json.value(std::string_view("\xe9t\xe9", 3));  // 8-bit SAC text, not UTF-8
    json.key("utf8");
    json.value("\xc3\xa9t\xc3\xa9");
    json.key("overlong");
    // These two bytes are an overlong form that UTF-8 forbids, so the text is taken as Latin-1: C0
    // becomes C3 80 and AF becomes C2 AF.
    json.value("\xc0\xaf");
    json.key("delta");
    json.value(0.01f);
    json.key("tiny");
    json.value(1e-30f);
    json.key("whole");
    json.value(-12345.0f);
    json.key("count");
    json.value(std::numeric_limits<int64_t>::max());
    json.key("infinite");
    json.value(std::numeric_limits<float>::infinity());
    json.key("nan");
    json.value(std::numeric_limits<double>::quiet_NaN());
    json.key("flag");
    json.value(false);
    json.key("empty object");
    json.beginObject();
    json.endObject();
    json.key("list");
    json.beginArray();
    json.value(1);
    json.beginArray();
    json.endArray();
    json.null();
    json.endArray();
    json.endObject();
    ASSERT_EQ(json.text().back(), '\n');

    const auto parsed = testing::parseJson(json.text());
    ASSERT_EQ(parsed.count("error"), 0u) << parsed.at("error") << "\n" << json.text();
    // The parsed listing shows a newline inside a text as a backslash and an n, while the tab
    // stays a raw byte.
    EXPECT_EQ(parsed.at("text"), "str:q\"b\\s\x01 t\tn\\n\x7f");
    EXPECT_EQ(parsed.at("latin1"), "str:\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(parsed.at("utf8"), "str:\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(parsed.at("overlong"), "str:\xc3\x80\xc2\xaf");
    // As a double, 0.01f is 0.0099999998, so the writer has to use the digits that suffice for a
    // float.
    EXPECT_EQ(parsed.at("delta"), "float:0.01");
    EXPECT_EQ(parsed.at("tiny"), "float:1e-30");
    EXPECT_EQ(parsed.at("whole"), "int:-12345");  // JSON has one kind of number
    EXPECT_EQ(parsed.at("count"), "int:9223372036854775807");
    EXPECT_EQ(parsed.at("infinite"), "null");
    EXPECT_EQ(parsed.at("nan"), "null");
    EXPECT_EQ(parsed.at("flag"), "bool:False");
    EXPECT_EQ(parsed.count("empty object"), 0u);  // no members, nothing to flatten
    EXPECT_EQ(parsed.at("list.length"), "int:3");
    EXPECT_EQ(parsed.at("list[0]"), "int:1");
    EXPECT_EQ(parsed.at("list[1].length"), "int:0");
    EXPECT_EQ(parsed.at("list[2]"), "null");
}

TEST(JsonWriterTest, APathComesBackByteForByte) {
    // A name in UTF-8, and one whose bytes are not UTF-8 (a Latin-1 name from an old archive).
    for (const std::string path : {"/data/\xc3\xa9t\xc3\xa9.sac", "/data/\xe9t\xe9 \xff.sac"}) {
        const std::string text = jsonPathString(path);
        const std::string command =
            "python3 -c \"import json, os, sys; "
            "sys.stdout.buffer.write(os.fsencode(json.loads(sys.argv[1])))\" '" +
            text + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string restored;
        // An int keeps the byte FF, which the second path holds, apart from EOF.
        for (int c; (c = std::fgetc(pipe)) != EOF;)
            restored += static_cast<char>(c);
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(restored, path) << text;
    }
    // A byte that is not UTF-8 becomes the lone surrogate DC00 plus the byte, here DC00 + E9 =
    // DCE9, which os.fsencode turns back into E9.
    EXPECT_EQ(jsonPathString("\xe9"), "\"\\udce9\"");
}

TEST(JsonWriterTest, RefusesASecondDocumentAndUnbalancedClosing) {
    JsonWriter json;
    // One top-level value completes the document.
    json.value(1);
    EXPECT_THROW(json.value(2), std::logic_error);
    JsonWriter other;
    EXPECT_THROW(other.endObject(), std::logic_error);
}

}  // namespace
}  // namespace kalvo
