// kalvo-synth: writes synthetic SAC recordings of a local earthquake for demos, tests,
// benchmarks and fuzzing.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "synth/synth.h"

namespace {

using kalvo::synth::ByteOrder;
using kalvo::synth::SynthTrace;

// Turns the command line into one SynthTrace and writes it as a SAC file or as two pieces, or
// fills a folder when --demo or --seed-corpus is given. run() reads all arguments before it writes
// anything; the parse helpers turn text into numbers and throw UsageError on text they cannot
// take. The path of each written file goes to standard output, messages about failures to standard
// error. main turns the exceptions into exit statuses.
constexpr const char* kUsage = R"(Usage:
  kalvo-synth [options] FILE       write one synthetic SAC recording
  kalvo-synth --demo FOLDER        write the demo folder: a local earthquake at five stations
  kalvo-synth --seed-corpus FOLDER write small varied SAC files for the fuzzers
  kalvo-synth --day FILE           write a day at 100 Hz (8,640,000 samples) from
                                   2024/100T00:00:00, station KLVD, component HHZ; the
                                   options below change it (--start, --station, --split ...)

Options for one recording (defaults in brackets):
  --station NAME        kstnm [KLV1]
  --component CODE      kcmpnm as written, e.g. Z, HHN, 1, UD, EW [Z]
  --network NAME        knetwk [KV]
  --start TIME          reference time, YYYY/JJJThh:mm:ss.mmm (day of year) or
                        YYYY-MM-DDThh:mm:ss.mmm; seconds and milliseconds optional
                        [2024/100T10:00:00.000]
  --delta SECONDS       sampling interval [0.01]
  --duration SECONDS    length [180]
  --npts N              number of samples (instead of --duration)
  --order little|big    byte order [little]; --big-endian is --order big
  --iftype 1|2|3        time series, spectral real/imaginary, amplitude/phase [1]
  --iztype N            reference-time kind, 9 or 11 [9]
  --gap FROM:TO         fill FROM <= t < TO seconds after the first sample with -12345
                        (repeatable)
  --seed N              random seed [1]
  --amplitude COUNTS    peak of the S arrival [1000]
  --p SECONDS           P arrival after the first sample, negative for none [30]
  --s SECONDS           S arrival after the first sample, negative for none [45]
  --stla DEGREES        station latitude [61.5]
  --stlo DEGREES        station longitude [23.75]
  --split AT:OVERLAP    write two pieces instead of FILE: FILE with ".1" and ".2" before
                        its extension; the first ends AT seconds after the start, the second
                        begins OVERLAP seconds earlier (negative: a gap between them)
  --help                this text
)";

// Marks a mistake in the command line, as opposed to a failure while generating or writing; main
// tells the two apart by this type and gives them different exit statuses.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class T>
T parseNumber(std::string_view text, const std::string& option) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal separator is a point under any regional
    // settings. It skips no leading blanks and takes no plus sign.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "0.01s" stops at the "s", so ptr differs from end and the
    // text is refused. Empty text and values out of range for T set ec and end up here too.
    if (ec != std::errc() || ptr != end) {
        throw UsageError("option " + option + ": \"" + std::string(text) + "\" is not a number");
    }
    return value;
}

// Splits at the first colon, so "60:75.5" gives 60 and 75.5. With "1:2:3" the second half is
// "2:3", which parseNumber refuses. Either number may be negative, as a negative OVERLAP for
// --split needs.
std::pair<double, double> parsePair(std::string_view text, const std::string& option) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        throw UsageError("option " + option + " wants A:B");
    return {parseNumber<double>(text.substr(0, colon), option),
            parseNumber<double>(text.substr(colon + 1), option)};
}

/// YYYY/JJJThh:mm:ss.mmm or YYYY-MM-DDThh:mm:ss.mmm; a blank may stand for the T.
void parseStart(std::string_view text, SynthTrace& t) {
    const std::string option = "--start";
    std::size_t split = text.find_first_of("T ");
    // Without a separator split is npos, and substr then takes the whole text as the date.
    const std::string_view date = text.substr(0, split);
    const std::string_view time = split == std::string_view::npos ? "" : text.substr(split + 1);
    // A slash selects the day-of-year form: "2024/100" gives year 2024 and jday 100.
    if (const std::size_t slash = date.find('/'); slash != std::string_view::npos) {
        t.year = parseNumber<int32_t>(date.substr(0, slash), option);
        t.jday = parseNumber<int32_t>(date.substr(slash + 1), option);
        // Clears a calendar date left by an earlier --start, so that only the day of year
        // describes the date.
        t.month = t.day = 0;
    } else {
        const std::size_t first = date.find('-');
        // When there is no first dash this search starts at 0 and finds none either, so the check
        // below covers both cases.
        const std::size_t second = date.find('-', first == std::string_view::npos ? 0 : first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) {
            throw UsageError("--start wants YYYY/JJJThh:mm:ss.mmm or YYYY-MM-DDThh:mm:ss.mmm");
        }
        t.year = parseNumber<int32_t>(date.substr(0, first), option);
        // The length leaves out both dashes: in "2024-04-09" they are at 4 and 7, so two
        // characters from position 5 give "04".
        t.month = parseNumber<int32_t>(date.substr(first + 1, second - first - 1), option);
        t.day = parseNumber<int32_t>(date.substr(second + 1), option);
    }
    // Reset before the time is read, so that a date alone means midnight and fields left out do
    // not keep values from the day's description or an earlier --start.
    t.hour = t.minute = t.second = t.millisecond = 0;
    if (time.empty())
        return;
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t colon = time.find(':', from);
        // For the last field colon is npos; the length is then far too large and substr cuts it at
        // the end of the text.
        fields.push_back(time.substr(from, colon - from));
        if (colon == std::string_view::npos)
            break;
        from = colon + 1;
    }
    // Hours and minutes are required: "10" alone is refused, "10:30" leaves the seconds at 0.
    if (fields.size() < 2 || fields.size() > 3)
        throw UsageError("--start: time wants hh:mm[:ss]");
    t.hour = parseNumber<int32_t>(fields[0], option);
    t.minute = parseNumber<int32_t>(fields[1], option);
    if (fields.size() == 3) {
        std::string_view seconds = fields[2];
        // Only the seconds may have a fraction; in "10:30.5" the minutes fail as a whole number.
        if (const std::size_t dot = seconds.find('.'); dot != std::string_view::npos) {
            std::string fraction(seconds.substr(dot + 1));
            if (fraction.empty() || fraction.size() > 3) {
                throw UsageError("--start: milliseconds want 1 to 3 digits");
            }
            // Padding on the right makes the digits thousandths: "5" becomes "500" and "25"
            // becomes "250", so .5 is 500 ms and not 5 ms.
            fraction.resize(3, '0');
            t.millisecond = parseNumber<int32_t>(fraction, option);
            seconds = seconds.substr(0, dot);
        }
        t.second = parseNumber<int32_t>(seconds, option);
    }
}

int run(int argc, char** argv) {
    // --day starts from the day's description; the options given change it as they change the
    // default one, whatever their order.
    bool day = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        // Both spellings are tested because "=value" has not been split off yet in this pass.
        day |= arg == "--day" || arg.starts_with("--day=");
    }
    SynthTrace trace = day ? kalvo::synth::dayTrace() : SynthTrace{};
    std::optional<std::pair<double, double>> split;
    std::string mode, target;
    std::vector<std::string> positional;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first "=", so "--gap=10:20" becomes "--gap" with the value "10:20".
            // Only arguments that begin with "--" are split; a file name containing "=" stays
            // whole.
            if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // Gives the inline value or else takes the next argument, moving i so that the loop does
        // not read it again. The next argument is taken whatever it looks like, which lets "--p
        // -1" pass a negative number. Call it once for each option, since a second call would use
        // up another argument.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError("option " + arg + " wants a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--demo" || arg == "--seed-corpus") {
            mode = arg;
            target = value();
        } else if (arg == "--day") {
            // The day's description was already put into trace before this loop; what is left of
            // --day is its FILE, which counts as the one positional argument.
            positional.push_back(value());
        } else if (arg == "--station") {
            trace.station = value();
        } else if (arg == "--component") {
            trace.component = value();
        } else if (arg == "--network") {
            trace.network = value();
        } else if (arg == "--start") {
            parseStart(value(), trace);
        } else if (arg == "--delta") {
            trace.delta = parseNumber<double>(value(), arg);
        } else if (arg == "--duration") {
            trace.duration = parseNumber<double>(value(), arg);
            // Drops a sample count set before, so that it does not compete with the duration just
            // given.
            trace.npts = 0;
        } else if (arg == "--npts") {
            trace.npts = parseNumber<int32_t>(value(), arg);
        } else if (arg == "--order") {
            const std::string order = value();
            if (order == "little") {
                trace.order = ByteOrder::Little;
            } else if (order == "big") {
                trace.order = ByteOrder::Big;
            } else {
                throw UsageError("--order wants little or big");
            }
        } else if (arg == "--big-endian") {
            trace.order = ByteOrder::Big;
        } else if (arg == "--iftype") {
            trace.iftype = parseNumber<int32_t>(value(), arg);
        } else if (arg == "--iztype") {
            trace.iztype = parseNumber<int32_t>(value(), arg);
        } else if (arg == "--gap") {
            const auto [from, to] = parsePair(value(), arg);
            // Appends, so each --gap adds a further interval.
            trace.gaps.push_back({from, to});
        } else if (arg == "--seed") {
            trace.seed = parseNumber<uint64_t>(value(), arg);
        } else if (arg == "--amplitude") {
            trace.amplitude = parseNumber<float>(value(), arg);
        } else if (arg == "--p") {
            trace.pArrival = parseNumber<double>(value(), arg);
        } else if (arg == "--s") {
            trace.sArrival = parseNumber<double>(value(), arg);
        } else if (arg == "--stla") {
            trace.stla = parseNumber<float>(value(), arg);
        } else if (arg == "--stlo") {
            trace.stlo = parseNumber<float>(value(), arg);
        } else if (arg == "--split") {
            split = parsePair(value(), arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Values never get here, because value() has already consumed them; a lone "-" is too
            // short for this test and counts as a file name.
            throw UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }

    if (!mode.empty()) {
        // The folder modes take their target from the option itself, so a FILE, including the one
        // from --day, is an error here.
        if (!positional.empty())
            throw UsageError("unexpected argument " + positional[0]);
        std::vector<std::string> written;
        if (mode == "--demo") {
            written = kalvo::synth::writeDemoFolder(target);
        } else {
            written = kalvo::synth::writeSeedCorpus(target);
        }
        for (const std::string& path : written)
            std::printf("%s\n", path.c_str());
        return 0;
    }

    if (positional.size() != 1)
        throw UsageError("give exactly one FILE (see --help)");
    const std::string& path = positional[0];
    if (split) {
        // The recording is generated once and then cut, so both pieces come from the same samples.
        // With "--split 90:10" the first piece ends at 90 s and the second begins at 80 s.
        const kalvo::synth::SynthRecording whole = kalvo::synth::generate(trace);
        const auto [first, second] =
            kalvo::synth::splitRecording(whole, split->first, split->second);
        for (int piece = 1; piece <= 2; ++piece) {
            const kalvo::synth::SynthRecording& r = piece == 1 ? first : second;
            const std::string piecePath = kalvo::synth::piecePath(path, piece);
            kalvo::writeSacFile(piecePath, r.header, r.samples, trace.order);
            std::printf("%s\n", piecePath.c_str());
        }
        return 0;
    }
    kalvo::synth::writeTrace(path, trace);
    std::printf("%s\n", path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "kalvo-synth: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kalvo-synth: %s\n", error.what());
        return 1;
    }
}
