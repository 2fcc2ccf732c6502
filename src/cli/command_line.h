#pragma once

#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "signal/calendar.h"

namespace kalvo::cli {

/// Exit statuses: everything done; some file failed; the command line itself was wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

/// A command line that cannot be run as written (unknown option, missing folder, a number that
/// is not one). The message is one line; the caller adds the pointer to --help.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Where a subcommand writes: results to `out`, problems (and progress) to `err`.
struct CommandIo {
    std::ostream& out;
    std::ostream& err;
    /// Whether `err` is a terminal (progress is shown only there).
    bool errIsTerminal = false;
    /// Finds the decimal separator of the regional settings, for numbers written to text
    /// files; the program takes it where the window takes it, so both write the same bytes.
    /// Asked only by the commands that write such numbers (finding it may load a library);
    /// none means ".".
    std::string (*findDecimalPoint)() = nullptr;

    std::string decimalPoint() const { return findDecimalPoint ? findDecimalPoint() : "."; }
};

enum class OptionKind {
    Flag,   ///< --json
    Value,  ///< --from SEC, --from=SEC
    List,   ///< --only A.B C.D ...: the following arguments up to the next option
    Pairs,  ///< --set A=1 B=2 ...: the following arguments that hold a "="
};

struct OptionRule {
    std::string_view name;  ///< with its dashes: "--from"
    OptionKind kind;
};

/// The arguments of one subcommand, as given after its name.
struct Arguments {
    /// The subcommand's name ("cut").
    std::string subcommand;
    std::vector<std::string> positional;
    /// Option name (with dashes) -> its values in order (none for a flag).
    std::map<std::string, std::vector<std::string>, std::less<>> options;

    bool has(std::string_view option) const { return options.find(option) != options.end(); }
    /// The value of a Value option, or nullptr when it was not given.
    const std::string* value(std::string_view option) const;
    /// The values of a List option (empty when not given).
    std::vector<std::string> list(std::string_view option) const;
};

/// One subcommand: its name, the line `kalvo --help` shows, its own help (usage, what it does,
/// an example) and what it does.
struct Subcommand {
    std::string_view name;
    std::string_view summary;
    std::string_view help;
    std::vector<OptionRule> options;
    int (*run)(const Arguments& arguments, CommandIo& io);
};

/// Every subcommand, in the order `kalvo --help` lists them.
const std::vector<Subcommand>& subcommands();

/// Whether `word` names a subcommand.
bool isSubcommand(std::string_view word);

/// The subcommand list for `kalvo --help`.
std::string subcommandOverview();

/// Runs `arguments[0]` (a subcommand name) with the rest: answers --help, turns a usage error
/// into one line and status 2, and reports every failure that the core logs while it runs as
/// one line on `io.err` (status 1).
int runSubcommand(std::span<const std::string> arguments, CommandIo& io);

/// Parses the arguments after a subcommand's name against its options. Throws UsageError.
Arguments parseArguments(std::span<const std::string> arguments,
                         std::span<const OptionRule> options);

/// A real given on the command line ("12.5", "-3", "1e2"); the whole text must be the number.
/// Throws UsageError naming `what`.
double parseNumber(std::string_view text, std::string_view what);

/// A folder's path without trailing "/" ("event1/" is "event1"); the root "/" stays "/".
std::string withoutTrailingSlashes(std::string folder);
/// The one FOLDER argument; throws UsageError when it is missing or not a folder. Given as
/// "event1/" (as a shell's "events/*/" gives it) it is "event1", so the paths printed beside
/// it have no doubled "/"; the root "/" stays "/".
std::string folderArgument(const Arguments& arguments);
/// The FOLDER arguments, one or more, in the order given, without trailing "/" as above;
/// throws UsageError when there is none or one is not a folder (before anything is read or
/// written).
std::vector<std::string> folderArguments(const Arguments& arguments);

/// Runs a subcommand of one FOLDER on each FOLDER given, in order, each as if it were given
/// alone; gives the worst exit status of them. A failure that ends the run of one folder is
/// reported and the next folder still runs.
int runInEachFolder(const Arguments& arguments, CommandIo& io,
                    int (*run)(const Arguments& arguments, CommandIo& io));
template <int (*run)(const Arguments&, CommandIo&)>
int inEachFolder(const Arguments& arguments, CommandIo& io) {
    return runInEachFolder(arguments, io, run);
}
/// The one FILE argument; throws UsageError when it is missing or not a regular file.
std::string fileArgument(const Arguments& arguments);
/// The FILE arguments, one or more, in the order given; throws UsageError when there is none
/// or one is not a regular file (before anything is read or written).
std::vector<std::string> fileArguments(const Arguments& arguments);

/// Time of the first sample as ISO 8601 with milliseconds ("2020-04-09T12:05:37.250"): the
/// reference time plus nzmsec and b. None when the header's date is not a valid date; what the
/// date conversion finds wrong goes to `errors`.
std::optional<std::string> isoStartTime(const SacHeader& header, ErrorReport& errors);

/// A blank-padded SAC text without its trailing blanks.
std::string trimmedName(const SacText8& name);
/// The trimmed name in single quotes, made printable: 'BHZ'.
std::string quotedName(const SacText8& name);

/// A time given as ISO 8601, "2024-04-09T10:04:12.5" (a blank for the "T", seconds and their
/// fraction optional, a final "Z" allowed): the whole seconds and the fraction of a second.
/// Throws UsageError naming `what`.
using GivenTime = UtcTime;
GivenTime parseIsoTime(std::string_view text, std::string_view what);

/// A text made safe for a terminal: control characters, DEL and bytes that are not UTF-8 as
/// \xNN (8-bit SAC names and file names stay readable, and no byte can steer the terminal).
std::string printable(std::string_view text);

/// Counts the failures logged while it lives and writes each as one line on standard error.
/// The core's procedures report theirs to it; each is also written to the error log.
class FailureReport : public ErrorReport {
  public:
    explicit FailureReport(CommandIo& io);
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;
    int count() const { return m_count; }
    /// A failure found by the command itself (also written to the error log).
    void fail(std::string_view message);
    void failed(std::string_view line) override { fail(line); }

  private:
    CommandIo& m_io;
    std::mutex m_mutex;
    int m_count = 0;
};

// The subcommands, one file each.
int runList(const Arguments& arguments, CommandIo& io);
int runNormalise(const Arguments& arguments, CommandIo& io);
int runHeader(const Arguments& arguments, CommandIo& io);
int runCut(const Arguments& arguments, CommandIo& io);
int runPlot(const Arguments& arguments, CommandIo& io);
int runConvert(const Arguments& arguments, CommandIo& io);
/// convert --to sac (false) or --to mseed (true), which runConvert hands on.
int runFormatConvert(const Arguments& arguments, CommandIo& io, bool toMseed);
int runMerge(const Arguments& arguments, CommandIo& io);
int runPicks(const Arguments& arguments, CommandIo& io);

}  // namespace kalvo::cli
