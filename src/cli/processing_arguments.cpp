/*
 * Gives commands a shared set of options for processing samples: the help text, the rules for the
 * argument parser and the conversion into ProcessingOptions. A command passes its own rules
 * through withProcessingOptions, and after parsing calls processingArguments, which checks the
 * values and returns nothing when no processing is asked for. The option names appear in the help,
 * in the rules and in the code that reads them, so a new one has to be added to all three.
 */
#include "cli/processing_arguments.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalvo::cli {

namespace {

struct FilterOption {
    std::string_view name;
    FilterBand band;
    // One frequency goes with an option declared as Value, two with one declared as List;
    // processingArguments picks the accessor by this number.
    std::size_t frequencies;
};

constexpr FilterOption kFilters[] = {
    {"--lowpass", FilterBand::Lowpass, 1},
    {"--highpass", FilterBand::Highpass, 1},
    {"--bandpass", FilterBand::Bandpass, 2},
    {"--bandstop", FilterBand::Bandstop, 2},
};

}  // namespace

// The raw string begins with a line break, so the text opens with an empty line that separates it
// from whatever is printed before it.
const std::string_view kProcessingHelp = R"(
Processing (the window's Processing group; the samples written are then processed, with
depmin, depmax and depmen of what is written; without these options the raw samples are):
  --demean              remove the mean
  --detrend             remove the least-squares line
  --taper F             Hann taper over the fraction F (0 to 0.5) of the trace at each end
  --lowpass F           Butterworth low-pass at F Hz
  --highpass F          Butterworth high-pass at F Hz
  --bandpass F1 F2      Butterworth band-pass from F1 to F2 Hz
  --bandstop F1 F2      Butterworth band-stop from F1 to F2 Hz
  --corners N           poles per corner, 1 to 10 (default 4)
  --causal              filter forward only (default: forward and backward, zero-phase)
In this order, on each whole trace in double precision. A trace whose Nyquist frequency is
not above a corner is left out with an error line.
)";

std::vector<OptionRule> withProcessingOptions(std::vector<OptionRule> own) {
    for (const OptionRule& rule :
         std::initializer_list<OptionRule>{{"--demean", OptionKind::Flag},
                                           {"--detrend", OptionKind::Flag},
                                           {"--taper", OptionKind::Value},
                                           {"--lowpass", OptionKind::Value},
                                           {"--highpass", OptionKind::Value},
                                           {"--bandpass", OptionKind::List},
                                           {"--bandstop", OptionKind::List},
                                           {"--corners", OptionKind::Value},
                                           {"--causal", OptionKind::Flag}})
        own.push_back(rule);
    return own;
}

// Testing for one option is enough, as withProcessingOptions adds them all together. A command
// that declared a --bandpass of its own would be taken for one of these.
bool takesProcessingOptions(const std::vector<OptionRule>& options) {
    return std::any_of(options.begin(), options.end(),
                       [](const OptionRule& rule) { return rule.name == "--bandpass"; });
}

std::optional<ProcessingOptions> processingArguments(const Arguments& arguments) {
    ProcessingOptions options;
    options.demean = arguments.has("--demean");
    options.detrend = arguments.has("--detrend");
    if (const std::string* taper = arguments.value("--taper"))
        options.taper = parseNumber(*taper, "--taper");
    // Runs in the table's order, not that of the command line. With --highpass and --lowpass both
    // given, the message names --highpass, whichever was typed first.
    for (const FilterOption& filter : kFilters) {
        if (!arguments.has(filter.name))
            continue;
        if (options.filter)
            throw UsageError("give one filter, not " + std::string(filter.name) + " as well");
        const std::vector<std::string> values = filter.frequencies == 1
                                                    ? std::vector{*arguments.value(filter.name)}
                                                    : arguments.list(filter.name);
        // A list can also take in words that follow it: in --bandpass 1 5 FOLDER the folder would
        // count as a third value, which is why the message advises on the order.
        if (values.size() != filter.frequencies)
            throw UsageError(std::string(filter.name) + " takes two frequencies, F1 F2 (give " +
                             "FOLDER before the options)");
        FilterChoice choice;
        choice.band = filter.band;
        // A filter with one corner keeps it in low and leaves high untouched; --bandpass 1 5 sets
        // low to 1 and high to 5.
        choice.low = parseNumber(values[0], filter.name);
        if (filter.frequencies == 2)
            choice.high = parseNumber(values[1], filter.name);
        options.filter = choice;
    }
    const std::string* corners = arguments.value("--corners");
    // Besides telling the user, this guarantees that options.filter holds a value when corners is
    // written into it below.
    if ((corners || arguments.has("--causal")) && !options.filter)
        throw UsageError(std::string(corners ? "--corners" : "--causal") +
                         " needs a filter: --lowpass, --highpass, --bandpass or --bandstop");
    if (corners) {
        const double n = parseNumber(*corners, "--corners");
        // Parsed as a double, so 4.5 has to be refused explicitly; a NaN fails the first
        // comparison too.
        if (n != std::floor(n) || n < 1 || n > 10)
            throw UsageError("--corners must be a whole number from 1 to 10, not " + *corners);
        options.filter->corners = static_cast<int>(n);
    }
    if (options.filter)
        options.filter->zeroPhase = !arguments.has("--causal");
    // Checked before asking whether anything is active, so a bad value is reported and not dropped
    // silently.
    if (const std::optional<std::string> problem = checkProcessingOptions(options))
        throw UsageError(*problem);
    // An empty result tells callers such as plotFolder to leave the samples as recorded.
    if (!options.active())
        return std::nullopt;
    return options;
}

}  // namespace kalvo::cli
