/*
 * Checks the header layer against hand-computed values: the field table, the codec between the 632
 * header bytes and SacHeader, the fixed-width texts, the value count and the sample array. The
 * table is the link between the parts. Its rows give a 1-based byte position, a width and a member
 * pointer, and one test writes through the positions and reads back through the pointers. Codec
 * tests take their input from the SacBytes builder or spell out the expected bytes, so an error
 * shared by encoder and decoder still shows.
 */
#include "sac/sac_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "sac/sample_array.h"
#include "sac_bytes.h"

namespace kalvo {
namespace {

using testing::SacBytes;

TEST(SacFieldTable, PositionsWidthsAndLabels) {
    const auto& fields = sacFields();
    struct Case {
        const char* name;
        int row;
        int position;
        int width;
        SacFieldType type;
        const char* label;
    };
    // Positions are 1-based. Rows 0 to 110 start at 4 * row + 1, so nzyear in row 70 is at 281 and
    // kstnm at 441. From there the text widths count: kevnm takes 16 bytes, which puts khole at
    // 449 + 16 = 465, and 17 texts of 8 bytes later kcmpnm is at 601.
    const Case cases[] = {
        {"delta", 0, 1, 4, SacFieldType::Real, "delta    "},
        {"odelta", 4, 17, 4, SacFieldType::Real, "odelta  "},
        {"b", 5, 21, 4, SacFieldType::Real, "b        "},
        {"internal1", 9, 37, 4, SacFieldType::Real, "internal1"},
        {"depmen", 56, 225, 4, SacFieldType::Real, "depmen   "},
        {"Unused07", 69, 277, 4, SacFieldType::Real, "Unused07 "},
        {"nzyear", 70, 281, 4, SacFieldType::Integer, "nzyear   "},
        {"nvhdr", 76, 305, 4, SacFieldType::Integer, "nvhdr    "},
        {"npts", 79, 317, 4, SacFieldType::Integer, "npts     "},
        {"iftype", 85, 341, 4, SacFieldType::Enumeration, "iftype   "},
        {"iztype", 87, 349, 4, SacFieldType::Enumeration, "iztype   "},
        {"leven", 105, 421, 4, SacFieldType::Logical, "leven    "},
        {"kstnm", 110, 441, 8, SacFieldType::Text8, "kstnm    "},
        {"kevnm", 111, 449, 16, SacFieldType::Text16, "kevnm    "},
        {"khole", 112, 465, 8, SacFieldType::Text8, "khole    "},
        {"kcmpnm", 129, 601, 8, SacFieldType::Text8, "kcmpnm   "},
        {"kinst", 132, 625, 8, SacFieldType::Text8, "kinst    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT, because the row indexes the table next; a result of -1 would become a huge
        // size_t.
        ASSERT_EQ(sacFieldIndex(c.name), c.row);
        const SacField& f = fields[static_cast<size_t>(c.row)];
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.position, c.position);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.label, c.label);
    }
    EXPECT_EQ(sacFieldIndex("nonsense"), -1);
    // The lookup distinguishes case, and a name it does not know gives -1.
    EXPECT_EQ(sacFieldIndex("DELTA"), -1);

    // Contiguous, unique names, every label 9 characters but one.
    int32_t next = 1;
    std::set<std::string_view> names;
    for (const SacField& f : fields) {
        EXPECT_EQ(f.position, next) << f.name;
        next += f.width;
        names.insert(f.name);
        EXPECT_EQ(f.label.size(), f.name == "odelta" ? 8u : 9u) << f.name;
        // The label starts with the field's name, and blanks pad it to its length.
        EXPECT_EQ(f.label.substr(0, f.name.size()), f.name);
    }
    // 110 four-byte fields make 440 bytes and the texts 192 more, so the running position ends at
    // 633, just behind the header. A wrong width anywhere would shift this sum.
    EXPECT_EQ(next, kFirstSamplePosition);
    // A set drops duplicates, so its size reaches the field count only if no two rows share a
    // name.
    EXPECT_EQ(names.size(), kSacFieldCount);
}

TEST(SacFieldTable, MemberPointersReachTheirFields) {
    // Each field's member pointer must address the member the decoder fills from its position.
    SacBytes file;
    // Each field gets a value made from its own row number, so two swapped member pointers cannot
    // go unnoticed. Real fields get an integer's bit pattern too, which keeps one rule for all
    // four-byte fields.
    for (const SacField& f : sacFields()) {
        const int row = sacFieldIndex(f.name);
        if (f.width == 4)
            file.integer(f.position, 1000 + row);
        else
            file.text(f.position, "T" + std::to_string(row), f.width);
    }
    std::array<std::byte, kSacHeaderBytes> raw;
    std::memcpy(raw.data(), file.bytes().data(), raw.size());
    const SacHeader h = decodeSacHeader(raw);
    for (const SacField& f : sacFields()) {
        SCOPED_TRACE(std::string(f.name));
        const int row = sacFieldIndex(f.name);
        // The member pointer is a variant over the field types, so the generic lambda is compiled
        // once for each of them and `if constexpr` keeps just the branch that fits.
        std::visit(
            [&](auto member) {
                const auto& value = h.*member;
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, float>) {
                    // The bits are compared, not the number: 1000 + row read as a float is a tiny
                    // subnormal value with no readable meaning.
                    EXPECT_EQ(std::bit_cast<int32_t>(value), 1000 + row);
                    EXPECT_EQ(f.type, SacFieldType::Real);
                } else if constexpr (std::is_same_v<V, int32_t>) {
                    EXPECT_EQ(value, 1000 + row);
                } else {
                    std::string expected = "T" + std::to_string(row);
                    // Texts come back at full width. Row 111, 16 bytes wide, must read "T111"
                    // followed by 12 blanks.
                    expected.resize(static_cast<size_t>(f.width), ' ');
                    EXPECT_EQ(value.str(), expected);
                }
            },
            f.member);
    }
}

TEST(SacHeaderCodec, DecodesTheBuilderFileAndEncodesItBackByteForByte) {
    SacBytes file;
    // These positions are depmen (225), stla (125), kevnm (449) and nzmsec (301). The other values
    // expected below, such as npts 3 or the undefined depmin, are the builder's defaults.
    file.real(225, 3.5f).real(125, -33.25f).text(449, "QUAKE ONE", 16).integer(301, 465);
    std::array<std::byte, kSacHeaderBytes> raw;
    std::memcpy(raw.data(), file.bytes().data(), raw.size());

    const SacHeader h = decodeSacHeader(raw);
    EXPECT_FLOAT_EQ(h.delta, 0.01f);
    EXPECT_EQ(h.depmen, 3.5f);
    EXPECT_EQ(h.stla, -33.25f);
    EXPECT_EQ(h.depmin, kUndefinedReal);
    EXPECT_EQ(h.nzyear, 2020);
    EXPECT_EQ(h.nzmsec, 465);
    EXPECT_EQ(h.npts, 3);
    EXPECT_EQ(h.norid, kUndefinedInteger);
    EXPECT_EQ(h.kstnm.str(), "STA     ");
    EXPECT_EQ(h.kevnm.str(), "QUAKE ONE       ");
    EXPECT_EQ(h.khole.str(), "-12345  ");
    EXPECT_EQ(h.kcmpnm.str(), "BHZ     ");

    // The target starts as zeros, so a field the encoder skipped would differ from the original
    // wherever that holds other bytes.
    std::array<std::byte, kSacHeaderBytes> again{};
    encodeSacHeader(h, again);
    EXPECT_EQ(std::memcmp(again.data(), raw.data(), raw.size()), 0);
}

TEST(SacHeaderCodec, EncodesGoldenBytes) {
    // Fields not set below keep their defaults, which the expected bytes show to be 0 for numbers
    // and blanks for texts.
    SacHeader h;
    h.delta = 0.5f;  // 0x3F000000
    h.nvhdr = 6;     // at 305
    h.npts = -2;     // 0xFFFFFFFE at 317
    h.kstnm = SacText8("ABC");
    h.kevnm = SacText16("-12345");
    // Control bytes and 0xFF must pass through the encoder unchanged; nothing is cleaned at this
    // level.
    h.kinst.bytes = {'\0', '\x01', 'z', ' ', ' ', ' ', ' ', '\xff'};
    std::array<std::byte, kSacHeaderBytes> raw;
    // The filler 0xAA is in none of the expected bytes, so a byte the encoder leaves unwritten is
    // found.
    raw.fill(std::byte{0xAA});
    encodeSacHeader(h, raw);

    // Offsets here are 0-based, one less than the field position: nvhdr at 305 starts at offset
    // 304. Numbers are little-endian, so 0x3F000000 is stored as 00 00 00 3F and -2 as FE FF FF
    // FF. Texts begin at offset 440.
    std::vector<unsigned char> expected(632, 0);
    for (size_t i = 440; i < 632; ++i)
        expected[i] = ' ';
    expected[0] = 0x00, expected[1] = 0x00, expected[2] = 0x00, expected[3] = 0x3F;
    expected[304] = 6;
    expected[316] = 0xFE, expected[317] = 0xFF, expected[318] = 0xFF, expected[319] = 0xFF;
    expected[440] = 'A', expected[441] = 'B', expected[442] = 'C';
    const char* undef = "-12345";
    for (int i = 0; i < 6; ++i)
        expected[448 + static_cast<size_t>(i)] = static_cast<unsigned char>(undef[i]);
    expected[624] = 0x00, expected[625] = 0x01, expected[626] = 'z', expected[631] = 0xFF;
    for (size_t i = 0; i < 632; ++i)
        ASSERT_EQ(static_cast<unsigned char>(raw[i]), expected[i]) << "offset " << i;
}

TEST(SacText, PadsCutsAndKeepsRawBytes) {
    EXPECT_EQ(SacText8("ABC").str(), "ABC     ");
    EXPECT_EQ(SacText8("ABCDEFGHIJ").str(), "ABCDEFGH");
    EXPECT_EQ(SacText8().str(), "        ");
    EXPECT_EQ(SacText16("-12345").str(), "-12345          ");
    // The undefined text is padded to the field's width for texts, 16 for row 111 and 8 for row
    // 112, while numeric rows give the bare six characters.
    EXPECT_EQ(sacUndefinedText(sacFields()[111]), "-12345          ");
    EXPECT_EQ(sacUndefinedText(sacFields()[112]), "-12345  ");
    EXPECT_EQ(sacUndefinedText(sacFields()[0]), "-12345");
    EXPECT_EQ(sacUndefinedText(sacFields()[79]), "-12345");
}

TEST(SacValueCount, SpectralFilesHoldTwoComponents) {
    struct Case {
        int32_t npts;
        int32_t iftype;
        int64_t count;
    };
    // Types 2 and 3 double npts; the others here, the undefined one included, leave it. The result
    // has 64 bits because 2 * INT32_MAX = 4294967294 does not fit in 32. Negative counts keep
    // their sign, -5 giving -10, so a caller can still detect them.
    const Case cases[] = {{100, 1, 100},
                          {100, 2, 200},
                          {100, 3, 200},
                          {100, 4, 100},
                          {100, -12345, 100},
                          {0, 2, 0},
                          {-5, 3, -10},
                          {INT32_MAX, 2, int64_t{INT32_MAX} * 2},
                          {INT32_MIN, 1, INT32_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(sacValueCount(c.npts, c.iftype), c.count) << c.npts << " " << c.iftype;
    }
}

TEST(SampleArray, OneBasedCopyOnWrite) {
    SampleArray a = SampleArray::fromValues(std::vector<float>{1, 2, 3});
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a(1), 1.0f);
    EXPECT_EQ(a(3), 3.0f);
    EXPECT_THROW(a(0), std::out_of_range);
    EXPECT_THROW(a(4), std::out_of_range);

    // Copying shares the storage; the first write through either array separates them, and the
    // other keeps its values.
    SampleArray b = a;
    EXPECT_TRUE(b.sharesWith(a));
    b.set(2, 20.0f);
    EXPECT_FALSE(b.sharesWith(a));
    EXPECT_EQ(a(2), 2.0f);
    EXPECT_EQ(b(2), 20.0f);

    SampleArray c = a;
    // Asking for the mutable pointer is itself enough to separate the copy, since later writes
    // through it cannot be observed.
    c.mutableData()[0] = 10.0f;
    EXPECT_EQ(a(1), 1.0f);
    EXPECT_EQ(c(1), 10.0f);

    // A sole owner writes in place.
    const float* before = c.values().data();
    // c got its own storage through mutableData above, so this write needs no new copy and the
    // address stays.
    c.set(3, 30.0f);
    EXPECT_EQ(c.values().data(), before);
    EXPECT_THROW(c.set(0, 1.0f), std::out_of_range);

    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(c.values().empty());
    // Two empty arrays do not count as sharing.
    EXPECT_FALSE(c.sharesWith(SampleArray{}));
    EXPECT_TRUE(SampleArray::uninitialised(0).empty());
    // Only the size is checked, because the elements have no defined values yet.
    EXPECT_EQ(SampleArray::uninitialised(5).size(), 5);
    EXPECT_THROW(SampleArray::uninitialised(-1), std::length_error);
}

}  // namespace
}  // namespace kalvo
