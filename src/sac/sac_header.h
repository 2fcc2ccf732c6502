#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kalvo {

/// Size of the binary header at the start of every SAC file; samples start right behind it.
inline constexpr int32_t kSacHeaderBytes = 632;
/// 1-based file position of the first sample.
inline constexpr int32_t kFirstSamplePosition = 633;
/// Undefined value of the numeric fields.
inline constexpr float kUndefinedReal = -12345.0f;
inline constexpr int32_t kUndefinedInteger = -12345;
/// Undefined value of the text fields, blank padded to their width, and of any field written as
/// text and trimmed of blanks.
inline constexpr std::string_view kUndefinedText8 = "-12345  ";
inline constexpr std::string_view kUndefinedText16 = "-12345          ";
inline constexpr std::string_view kUndefinedTrimmed = "-12345";
/// A sample equal to this marks a gap.
inline constexpr float kGapValue = -12345.0f;
/// Header version of the files written and of the files read once corrected (nvhdr).
inline constexpr int32_t kSacHeaderVersion = 6;

/// Values of iftype, the file type.
struct SacFileType {
    static constexpr int32_t ITIME = 1;  ///< time series
    static constexpr int32_t IRLIM = 2;  ///< spectral: real and imaginary parts
    static constexpr int32_t IAMPH = 3;  ///< spectral: amplitude and phase
    static constexpr int32_t IXY = 4;    ///< general x-y data
    static constexpr int32_t IXYZ = 51;  ///< general x-y-z data
};

/// True for the spectral file types, which hold two values per point (2 x npts in all).
constexpr bool isSpectral(int32_t iftype) {
    return iftype == SacFileType::IRLIM || iftype == SacFileType::IAMPH;
}

/// Values of iztype: what the reference time (nz...) is equivalent to.
struct SacZeroType {
    static constexpr int32_t IUNKN = 5;  ///< unknown
    static constexpr int32_t IB = 9;     ///< the time of the first sample (b is 0)
    static constexpr int32_t IDAY = 10;  ///< midnight of the reference day
    static constexpr int32_t IO = 11;    ///< the event origin time (o)
    static constexpr int32_t IA = 12;    ///< the first arrival (a)
    static constexpr int32_t IT0 = 13;   ///< time pick t0; IT0 + n is pick tn (n = 0..9)
};

/// Values of idep, the kind of the samples.
struct SacDependentType {
    static constexpr int32_t IUNKN = 5;    ///< unknown
    static constexpr int32_t IDISP = 6;    ///< displacement, nm
    static constexpr int32_t IVEL = 7;     ///< velocity, nm/s
    static constexpr int32_t IACC = 8;     ///< acceleration, nm/s/s
    static constexpr int32_t IVOLTS = 50;  ///< velocity, volts
};

/// A fixed-width 8-bit text field: always exactly N characters, blank padded, no terminator.
template <std::size_t N>
struct SacText {
    std::array<char, N> bytes{};

    SacText() { bytes.fill(' '); }
    SacText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

    /// Takes the first N characters of `text` and pads with blanks.
    void assign(std::string_view text) {
        bytes.fill(' ');
        for (std::size_t i = 0; i < N && i < text.size(); ++i)
            bytes[i] = text[i];
    }
    std::string str() const { return std::string(bytes.data(), N); }
    std::string_view view() const { return std::string_view(bytes.data(), N); }
    static constexpr std::size_t size() { return N; }
    char& operator[](std::size_t i) { return bytes[i]; }
    char operator[](std::size_t i) const { return bytes[i]; }
    friend bool operator==(const SacText&, const SacText&) = default;
};
using SacText8 = SacText<8>;
using SacText16 = SacText<16>;

/// The header fields in file order: name, kind, 1-based position. Every other table of the
/// program (struct members, reader, writer, header grid) is generated from this one list.
// clang-format off
#define KALVO_SAC_FIELDS(X) \
    X(delta, Real, 1) /* sampling interval in seconds */ \
    X(depmin, Real, 5) /* minimum sample value */ \
    X(depmax, Real, 9) /* maximum sample value */ \
    X(scale0, Real, 13) /* amplitude scale factor */ \
    X(odelta, Real, 17) /* observed sampling interval */ \
    X(b, Real, 21) /* time of the first sample, seconds after the reference time */ \
    X(e, Real, 25) /* time of the last sample, seconds after the reference time */ \
    X(o, Real, 29) /* event origin time (relative) */ \
    X(a, Real, 33) /* first-arrival time (relative) */ \
    X(internal1, Real, 37) /* internal */ \
    X(t0, Real, 41) /* time pick 0 (relative) */ \
    X(t1, Real, 45) /* time pick 1 (relative) */ \
    X(t2, Real, 49) /* time pick 2 (relative) */ \
    X(t3, Real, 53) /* time pick 3 (relative) */ \
    X(t4, Real, 57) /* time pick 4 (relative) */ \
    X(t5, Real, 61) /* time pick 5 (relative) */ \
    X(t6, Real, 65) /* time pick 6 (relative) */ \
    X(t7, Real, 69) /* time pick 7 (relative) */ \
    X(t8, Real, 73) /* time pick 8 (relative) */ \
    X(t9, Real, 77) /* time pick 9 (relative) */ \
    X(f, Real, 81) /* end-of-event time (relative) */ \
    X(resp0, Real, 85) /* instrument response parameter */ \
    X(resp1, Real, 89) /* instrument response parameter */ \
    X(resp2, Real, 93) /* instrument response parameter */ \
    X(resp3, Real, 97) /* instrument response parameter */ \
    X(resp4, Real, 101) /* instrument response parameter */ \
    X(resp5, Real, 105) /* instrument response parameter */ \
    X(resp6, Real, 109) /* instrument response parameter */ \
    X(resp7, Real, 113) /* instrument response parameter */ \
    X(resp8, Real, 117) /* instrument response parameter */ \
    X(resp9, Real, 121) /* instrument response parameter */ \
    X(stla, Real, 125) /* station latitude, degrees */ \
    X(stlo, Real, 129) /* station longitude, degrees */ \
    X(stel, Real, 133) /* station elevation */ \
    X(stdp, Real, 137) /* station depth */ \
    X(evla, Real, 141) /* event latitude */ \
    X(evlo, Real, 145) /* event longitude */ \
    X(evel, Real, 149) /* event elevation */ \
    X(evdp, Real, 153) /* event depth */ \
    X(MAG, Real, 157) /* event magnitude */ \
    X(user0, Real, 161) /* user-defined value */ \
    X(user1, Real, 165) /* user-defined value */ \
    X(user2, Real, 169) /* user-defined value */ \
    X(user3, Real, 173) /* user-defined value */ \
    X(user4, Real, 177) /* user-defined value */ \
    X(user5, Real, 181) /* user-defined value */ \
    X(user6, Real, 185) /* user-defined value */ \
    X(user7, Real, 189) /* user-defined value */ \
    X(user8, Real, 193) /* user-defined value */ \
    X(user9, Real, 197) /* user-defined value */ \
    X(dist, Real, 201) /* epicentral distance, km */ \
    X(az, Real, 205) /* azimuth */ \
    X(baz, Real, 209) /* back azimuth */ \
    X(gcarc, Real, 213) /* great-circle distance, degrees */ \
    X(SB, Real, 217) /* internal */ \
    X(SDELTA, Real, 221) /* internal */ \
    X(depmen, Real, 225) /* mean sample value */ \
    X(cmpaz, Real, 229) /* component azimuth */ \
    X(cmpinc, Real, 233) /* component incidence angle */ \
    X(XMINIMUM, Real, 237) /* spectral/2-D bound */ \
    X(XMAXIMUM, Real, 241) /* spectral/2-D bound */ \
    X(YMINIMUM, Real, 245) /* spectral/2-D bound */ \
    X(YMAXIMUM, Real, 249) /* spectral/2-D bound */ \
    X(Unused01, Real, 253) /* reserved */ \
    X(Unused02, Real, 257) /* reserved */ \
    X(Unused03, Real, 261) /* reserved */ \
    X(Unused04, Real, 265) /* reserved */ \
    X(Unused05, Real, 269) /* reserved */ \
    X(Unused06, Real, 273) /* reserved */ \
    X(Unused07, Real, 277) /* reserved */ \
    X(nzyear, Integer, 281) /* year of the reference time */ \
    X(nzjday, Integer, 285) /* day of year (1..366) of the reference time */ \
    X(nzhour, Integer, 289) /* hour of the reference time */ \
    X(nzmin, Integer, 293) /* minute of the reference time */ \
    X(nzsec, Integer, 297) /* second of the reference time */ \
    X(nzmsec, Integer, 301) /* millisecond of the reference time */ \
    X(nvhdr, Integer, 305) /* header version number */ \
    X(norid, Integer, 309) /* origin identifier */ \
    X(nevid, Integer, 313) /* event identifier */ \
    X(npts, Integer, 317) /* number of samples (per component) */ \
    X(SNPTS, Integer, 321) /* internal */ \
    X(nwfid, Integer, 325) /* waveform identifier */ \
    X(nxsize, Integer, 329) /* spectral length / x size */ \
    X(nysize, Integer, 333) /* y size */ \
    X(Unused08, Integer, 337) /* reserved */ \
    X(iftype, Enumeration, 341) /* file type: 1 time series, 2 spectral real/imaginary, 3 spectral amplitude/phase */ \
    X(idep, Enumeration, 345) /* type of the dependent variable */ \
    X(iztype, Enumeration, 349) /* reference-time equivalence (9: the reference time is the begin time) */ \
    X(Unused09, Integer, 353) /* reserved */ \
    X(iinst, Enumeration, 357) /* instrument type */ \
    X(istreg, Enumeration, 361) /* station region */ \
    X(ievreg, Enumeration, 365) /* event region */ \
    X(ievtyp, Enumeration, 369) /* event type */ \
    X(iqual, Enumeration, 373) /* data quality */ \
    X(isynth, Enumeration, 377) /* synthetic-data flag */ \
    X(IMAGTYP, Enumeration, 381) /* magnitude type */ \
    X(IMAGSRC, Enumeration, 385) /* magnitude source */ \
    X(Unused10, Integer, 389) /* reserved */ \
    X(Unused11, Integer, 393) /* reserved */ \
    X(Unused12, Integer, 397) /* reserved */ \
    X(Unused13, Integer, 401) /* reserved */ \
    X(Unused14, Integer, 405) /* reserved */ \
    X(Unused15, Integer, 409) /* reserved */ \
    X(Unused16, Integer, 413) /* reserved */ \
    X(Unused17, Integer, 417) /* reserved */ \
    X(leven, Logical, 421) /* evenly spaced samples (logical) */ \
    X(lpspol, Logical, 425) /* station polarity (logical) */ \
    X(lovrok, Logical, 429) /* overwrite allowed (logical) */ \
    X(lcalda, Logical, 433) /* compute distance and azimuth (logical) */ \
    X(Unused18, Integer, 437) /* reserved */ \
    X(kstnm, Text8, 441) /* station name */ \
    X(kevnm, Text16, 449) /* event name */ \
    X(khole, Text8, 465) /* hole / location identifier */ \
    X(ko, Text8, 473) /* origin-time label */ \
    X(ka, Text8, 481) /* first-arrival label */ \
    X(kt0, Text8, 489) /* label of time pick 0 */ \
    X(kt1, Text8, 497) /* label of time pick 1 */ \
    X(kt2, Text8, 505) /* label of time pick 2 */ \
    X(kt3, Text8, 513) /* label of time pick 3 */ \
    X(kt4, Text8, 521) /* label of time pick 4 */ \
    X(kt5, Text8, 529) /* label of time pick 5 */ \
    X(kt6, Text8, 537) /* label of time pick 6 */ \
    X(kt7, Text8, 545) /* label of time pick 7 */ \
    X(kt8, Text8, 553) /* label of time pick 8 */ \
    X(kt9, Text8, 561) /* label of time pick 9 */ \
    X(kf, Text8, 569) /* end-of-event label */ \
    X(kuser0, Text8, 577) /* user-defined text */ \
    X(kuser1, Text8, 585) /* user-defined text */ \
    X(kuser2, Text8, 593) /* user-defined text */ \
    X(kcmpnm, Text8, 601) /* component name */ \
    X(knetwk, Text8, 609) /* network name */ \
    X(kdatrd, Text8, 617) /* date the data were read */ \
    X(kinst, Text8, 625) /* instrument name */
// clang-format on

enum class SacFieldType { Real, Integer, Enumeration, Logical, Text8, Text16 };

namespace detail {
template <SacFieldType T>
struct SacFieldStorage;
template <>
struct SacFieldStorage<SacFieldType::Real> {
    using type = float;
};
template <>
struct SacFieldStorage<SacFieldType::Integer> {
    using type = int32_t;
};
template <>
struct SacFieldStorage<SacFieldType::Enumeration> {
    using type = int32_t;
};
template <>
struct SacFieldStorage<SacFieldType::Logical> {
    using type = int32_t;
};
template <>
struct SacFieldStorage<SacFieldType::Text8> {
    using type = SacText8;
};
template <>
struct SacFieldStorage<SacFieldType::Text16> {
    using type = SacText16;
};
}  // namespace detail

/// The SAC header record: 70 reals, 40 integers, 23 texts, named as the files name them.
/// A plain value; a default-constructed header has every number 0 and every text blank.
struct SacHeader {
#define KALVO_SAC_MEMBER(name, kind, position) \
    typename detail::SacFieldStorage<SacFieldType::kind>::type name{};
    KALVO_SAC_FIELDS(KALVO_SAC_MEMBER)
#undef KALVO_SAC_MEMBER

    friend bool operator==(const SacHeader&, const SacHeader&) = default;
};

/// 1-based file position of every field, by name (SacPosition::nvhdr is 305), from the same list.
struct SacPosition {
#define KALVO_SAC_POSITION(name, kind, position) static constexpr int32_t name = position;
    KALVO_SAC_FIELDS(KALVO_SAC_POSITION)
#undef KALVO_SAC_POSITION
};

/// Pointer to the member of one field, by kind.
using SacMemberPointer = std::variant<float SacHeader::*, int32_t SacHeader::*,
                                      SacText8 SacHeader::*, SacText16 SacHeader::*>;

/// One row of the field table.
struct SacField {
    std::string_view name;    ///< field name as the files spell it ("delta", "kstnm", "SB")
    SacFieldType type;        ///< kind of value
    int32_t position;         ///< 1-based byte position in the file
    int32_t width;            ///< bytes: 4, 8 or 16
    std::string_view label;   ///< grid label: the name padded to 9 characters ("odelta  " is 8)
    SacMemberPointer member;  ///< where the value lives in a SacHeader
};

inline constexpr std::size_t kSacFieldCount = 133;

/// The 133 fields in file order; row i of the table is header field i.
const std::array<SacField, kSacFieldCount>& sacFields();

/// Row of the field with this name, or -1.
int sacFieldIndex(std::string_view name);

/// The undefined value of a field as text: "-12345" for numbers, "-12345" blank padded for texts.
std::string sacUndefinedText(const SacField& field);

/// A header with every number undefined (-12345) and every text "-12345" blank padded.
SacHeader undefinedSacHeader();

/// Maps 632 little-endian header bytes to a header, field by field.
SacHeader decodeSacHeader(std::span<const std::byte, kSacHeaderBytes> bytes);
/// Maps a header to its 632 little-endian bytes.
void encodeSacHeader(const SacHeader& header, std::span<std::byte, kSacHeaderBytes> bytes);

/// Number of sample values a file with this header holds: npts, or 2 x npts for spectral files
/// (iftype 2 or 3). Computed in 64 bits so that a doubled count never overflows here.
int64_t sacValueCount(int32_t npts, int32_t iftype);

/// The size of a SAC file that holds exactly `valueCount` values after its header: the size its
/// header declares. A file is read when it holds at least this many bytes, and rewritten in
/// place only when it holds exactly as many.
constexpr int64_t sacFileSize(int64_t valueCount) {
    return kSacHeaderBytes + 4 * valueCount;
}

}  // namespace kalvo
