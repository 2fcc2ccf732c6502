/*
 * Expands the field list KALVO_SAC_FIELDS into compile-time layout checks, a run-time field table,
 * and the code that moves a header between its 632 bytes and a SacHeader. Decoding and encoding
 * expand the list directly and let the member's type choose the overload. The table serves lookups
 * by name and code that walks the fields, such as undefinedSacHeader. Raw rows, labels and member
 * pointers share one index, so they must stay in list order.
 */
#include "sac/sac_header.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sac/byte_swap.h"

namespace kalvo {

namespace {

constexpr int32_t widthOf(SacFieldType type) {
    switch (type) {
        case SacFieldType::Text8:
            return 8;
        case SacFieldType::Text16:
            return 16;
        // Reals, integers, enumerations and logicals are all stored in 4 bytes.
        default:
            return 4;
    }
}

struct RawField {
    std::string_view name;
    SacFieldType type;
    int32_t position;
};

constexpr RawField kRawFields[] = {
#define KALVO_SAC_RAW(name, type, position) {#name, SacFieldType::type, position},
    KALVO_SAC_FIELDS(KALVO_SAC_RAW)
#undef KALVO_SAC_RAW
};
static_assert(std::size(kRawFields) == kSacFieldCount);

// The fields must tile the 632 header bytes without gap or overlap, in the order
// 70 reals, 40 integers, 23 texts.
constexpr bool fieldsTileHeader() {
    // Next expected 1-based position. For example, kevnm at 449 is 16 wide, so khole must be at
    // 465; the last field, kinst, at 625 and 8 wide, ends on 633, the first sample's position.
    int32_t next = 1;
    int reals = 0;
    int integers = 0;
    int texts = 0;
    for (const RawField& f : kRawFields) {
        if (f.position != next)
            return false;
        next += widthOf(f.type);
        if (f.type == SacFieldType::Real) {
            if (integers || texts)
                return false;
            ++reals;
        } else if (f.type == SacFieldType::Text8 || f.type == SacFieldType::Text16) {
            ++texts;
        } else {
            // Integer, Enumeration and Logical count together, because the file interleaves them
            // in one block of 40 words.
            if (texts)
                return false;
            ++integers;
        }
    }
    return next == kFirstSamplePosition && reals == 70 && integers == 40 && texts == 23;
}
static_assert(fieldsTileHeader(), "KALVO_SAC_FIELDS does not tile the 632-byte header");

// Grid labels: the name blank padded to 9 characters; "odelta  " is one shorter, as the
// grid has always shown it.
constexpr std::size_t kLabelWidth = 9;
// The text has no terminator: a full label fills all 9 characters, so readers must use `length`.
struct Label {
    char text[kLabelWidth]{};
    std::size_t length = 0;
};

constexpr std::array<Label, kSacFieldCount> makeLabels() {
    std::array<Label, kSacFieldCount> labels{};
    for (std::size_t i = 0; i < kSacFieldCount; ++i) {
        const std::string_view name = kRawFields[i].name;
        for (std::size_t c = 0; c < kLabelWidth; ++c)
            labels[i].text[c] = c < name.size() ? name[c] : ' ';
        labels[i].length = name == "odelta" ? 8 : kLabelWidth;
    }
    return labels;
}

constexpr bool namesFitLabels() {
    for (const RawField& f : kRawFields)
        if (f.name.size() > kLabelWidth)
            return false;
    return true;
}
static_assert(namesFitLabels());

// Has static storage because the field table keeps string views into these characters.
constexpr std::array<Label, kSacFieldCount> kLabels = makeLabels();

void decodeField(const std::byte* at, float& value) {
    value = loadLittle32<float>(at);
}
void decodeField(const std::byte* at, int32_t& value) {
    value = loadLittle32<int32_t>(at);
}
// Copies the characters as stored, without padding or trimming, so unusual bytes in a text field
// survive a decode and encode.
template <std::size_t N>
void decodeField(const std::byte* at, SacText<N>& value) {
    std::memcpy(value.bytes.data(), at, N);
}

void encodeField(std::byte* at, float value) {
    storeLittle32(at, value);
}
void encodeField(std::byte* at, int32_t value) {
    storeLittle32(at, value);
}
template <std::size_t N>
void encodeField(std::byte* at, const SacText<N>& value) {
    std::memcpy(at, value.bytes.data(), N);
}

}  // namespace

const std::array<SacField, kSacFieldCount>& sacFields() {
    // Built on the first call and shared afterwards; the returned reference stays valid until the
    // program ends.
    static const std::array<SacField, kSacFieldCount> table = [] {
        // The member's type selects the variant alternative: float, int32_t, SacText8 or
        // SacText16.
        const SacMemberPointer members[] = {
#define KALVO_SAC_POINTER(name, type, position) SacMemberPointer(&SacHeader::name),
            KALVO_SAC_FIELDS(KALVO_SAC_POINTER)
#undef KALVO_SAC_POINTER
        };
        std::array<SacField, kSacFieldCount> rows{};
        for (std::size_t i = 0; i < kSacFieldCount; ++i) {
            const RawField& raw = kRawFields[i];
            rows[i] = SacField{raw.name,
                               raw.type,
                               raw.position,
                               widthOf(raw.type),
                               std::string_view(kLabels[i].text, kLabels[i].length),
                               members[i]};
        }
        return rows;
    }();
    return table;
}

// Linear search with an exact, case-sensitive match: "MAG" is found, "mag" gives -1.
int sacFieldIndex(std::string_view name) {
    const auto& fields = sacFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::string sacUndefinedText(const SacField& field) {
    switch (field.type) {
        case SacFieldType::Text8:
            return std::string(kUndefinedText8);
        case SacFieldType::Text16:
            return std::string(kUndefinedText16);
        default:
            return std::string(kUndefinedTrimmed);
    }
}

SacHeader undefinedSacHeader() {
    SacHeader header;
    for (const SacField& field : sacFields()) {
        // The branch is chosen at compile time for each member type. Texts take the trimmed
        // constant because assign pads it with blanks to 8 or 16 characters.
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(header.*member)>;
                if constexpr (std::is_same_v<Value, float>) {
                    header.*member = kUndefinedReal;
                } else if constexpr (std::is_same_v<Value, int32_t>) {
                    header.*member = kUndefinedInteger;
                } else {
                    (header.*member).assign(kUndefinedTrimmed);
                }
            },
            field.member);
    }
    return header;
}

SacHeader decodeSacHeader(std::span<const std::byte, kSacHeaderBytes> bytes) {
    SacHeader header;
// List positions are 1-based, hence the -1: nvhdr at 305 is read from offset 304.
#define KALVO_SAC_DECODE(name, type, position) \
    decodeField(bytes.data() + (position)-1, header.name);
    KALVO_SAC_FIELDS(KALVO_SAC_DECODE)
#undef KALVO_SAC_DECODE
    return header;
}

void encodeSacHeader(const SacHeader& header, std::span<std::byte, kSacHeaderBytes> bytes) {
#define KALVO_SAC_ENCODE(name, type, position) \
    encodeField(bytes.data() + (position)-1, header.name);
    KALVO_SAC_FIELDS(KALVO_SAC_ENCODE)
#undef KALVO_SAC_ENCODE
}

// Widens npts before doubling: 1,500,000,000 spectral points give 3,000,000,000 values, which
// would not fit 32 bits. A negative npts, such as the undefined -12345, stays negative, so callers
// must check for it.
int64_t sacValueCount(int32_t npts, int32_t iftype) {
    const int64_t n = npts;
    return isSpectral(iftype) ? 2 * n : n;
}

}  // namespace kalvo
