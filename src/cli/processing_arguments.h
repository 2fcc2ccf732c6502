#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "signal/processing.h"

namespace kalvo::cli {

/// A subcommand's own options followed by the processing options: --demean, --detrend,
/// --taper F, --lowpass F, --highpass F, --bandpass F1 F2, --bandstop F1 F2, --corners N and
/// --causal.
std::vector<OptionRule> withProcessingOptions(std::vector<OptionRule> own);

/// Whether a subcommand takes the processing options.
bool takesProcessingOptions(const std::vector<OptionRule>& options);

/// The processing the arguments ask for, or nothing when they name none. Throws UsageError
/// for values that are no numbers, a filter given twice, --corners or --causal without a
/// filter, and options out of range (checkProcessingOptions).
std::optional<ProcessingOptions> processingArguments(const Arguments& arguments);

/// What `--help` adds for the subcommands that take the processing options.
extern const std::string_view kProcessingHelp;

}  // namespace kalvo::cli
