/*
 * Maps picture file names to formats and back, and finds the part of a row that falls in a time
 * window. rowWindow gives a range in seconds, and samplesWithin turns such a range into sample
 * indexes, both ends included.
 */
#include "tools/trace_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kalvo {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size())
        return false;
    const std::string_view end = text.substr(text.size() - tail.size());
    return std::equal(end.begin(), end.end(), tail.begin(), [](char a, char b) {
        // Just the text is lowered, so tail must be lower case; tolower needs the cast for bytes
        // above 127.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(std::string_view path) {
    if (endsWithNoCase(path, ".png"))
        return PictureFormat::Png;
    if (endsWithNoCase(path, ".svg"))
        return PictureFormat::Svg;
    if (endsWithNoCase(path, ".pdf"))
        return PictureFormat::Pdf;
    return std::nullopt;
}

std::string_view pictureExtension(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png:
            return ".png";
        case PictureFormat::Svg:
            return ".svg";
        case PictureFormat::Pdf:
            return ".pdf";
    }
    return ".png";
}

std::pair<double, double> rowWindow(const PictureRow& row, const PictureContent& content) {
    // An empty or reversed window of the row falls back to the shared one.
    if (row.window && row.window->second > row.window->first)
        return *row.window;
    return {content.from, content.to};
}

std::optional<std::pair<int64_t, int64_t>> samplesWithin(const PictureRow& row, double from,
                                                         double to) {
    const int64_t count = row.samples.size();
    // The negated comparisons also turn away NaN.
    if (count < 1 || !(row.delta > 0.0) || !(to >= from))
        return std::nullopt;
    // Positions in samples. The 1e-9 slack keeps an edge sample that rounding would drop: 0.7 /
    // 0.1 is 6.999999999999999, yet sample 7 counts.
    const double first = std::ceil((from - row.startSeconds) / row.delta - 1e-9);
    const double last = std::floor((to - row.startSeconds) / row.delta + 1e-9);
    const int64_t a = static_cast<int64_t>(std::max(first, 0.0));
    if (!(last >= 0.0) || a >= count)
        return std::nullopt;
    // With start 10, delta 0.5 and 5 samples, the window 10.6 to 20 gives first 2 and last 20, cut
    // to 4, so {2, 4}.
    const int64_t b = static_cast<int64_t>(std::min(last, static_cast<double>(count - 1)));
    // A window between two neighbouring samples holds none: with start 0 and delta 1, 2.3 to 2.7
    // gives a = 3 and b = 2.
    if (b < a)
        return std::nullopt;
    return std::pair{a, b};
}

}  // namespace kalvo
