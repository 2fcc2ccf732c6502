/*
 * Turns the words after "kalvo" into one run of a subcommand and an exit status. A constant table
 * ties each subcommand's name to its help text, its accepted options and its handler;
 * runSubcommand looks the name up, answers --help, parses the remaining words by that table row
 * and calls the handler with the result. The handlers draw on the helpers here to check folders
 * and files, read numbers and times, and make names printable. Wrong usage travels as UsageError
 * and ends with the usage status and a hint to --help, while other exceptions are logged and end
 * with the failed-file status. When several folders are handled in turn, a failure in one does not
 * stop the next, and the worst status is returned.
 */
#include "cli/command_line.h"

#include <dirent.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "cli/json_writer.h"
#include "cli/processing_arguments.h"
#include "signal/calendar.h"

#include "log/error_log.h"
#include "sac/file_layer.h"

namespace kalvo::cli {

namespace {

// The help texts are raw string literals with static storage, so the table can keep views of them.
// The text begins right after R"( to avoid an empty first line, and it must not contain a closing
// parenthesis directly followed by a double quote, which would end the literal early.
// runSubcommand writes it unchanged to the output.
constexpr std::string_view kListHelp = R"(Usage: kalvo list FOLDER... [--json]

Lists the SAC files of FOLDER as the folder scan detects them, in either byte order, and
what browsing the folder would change in each, and beside them the traces of its miniSEED
files (found by their content, whatever their names; browsing never changes them). Nothing
is written. Several folders make one list (one JSON array), each folder's files in the
order of its own scan.

One line per file: path, station, component, byte order, start time (ISO 8601 with
milliseconds: the reference time plus nzmsec and b), delta, npts, iftype, and the changes
browsing would make (conversion to little-endian order, cleaned station and component
names, nvhdr raised to 6). Files that look like SAC but would not be listed say why. A
miniSEED trace (a continuous segment of one channel) shows its station, its channel,
"miniSEED", its start with microseconds, delta and npts.

In JSON every object has "format": "SAC" or "miniSEED"; a SAC object's "byte_order" is
"little" or "big"; a miniSEED object holds path, network, station, location, channel,
start, delta, npts, encoding and record_length.

Options:
  --json    one JSON array with one object per file instead of the columns
  --help    this text

Examples:
  kalvo list /data/event1 --json
  kalvo list /data/events/*/
)";

// --help is described here although the table row of this subcommand has no options: runSubcommand
// answers it before the words are parsed, so no row needs to list it.
constexpr std::string_view kNormaliseHelp = R"(Usage: kalvo normalise FOLDER...

Makes exactly the file changes that browsing FOLDER in the window makes: big-endian SAC
files are converted to little-endian order in place (atomically), station and component
names are cleaned and component codes mapped (V, 1, UD -> Z; NS, 2 -> N; EW, 3 -> E), and
the load's correction is written (nvhdr raised to 6).
Prints each file that changed and a summary. Write-protected files are left as they are.

Several folders are handled one after the other, each as if it were given alone; the
exit status is the worst of theirs.

Options:
  --help    this text

Example:
  kalvo normalise /data/event1
)";

// The values of --set are recognised by their "=", so a value with blanks has to reach the program
// as one word, as the quotes around AEGEAN M4.1 make it. A file name containing "=" that follows
// --set directly would be taken as one more pair; placed before --set it is a file.
constexpr std::string_view kHeaderHelp = R"(Usage: kalvo header FILE... [--json]
       kalvo header FILE... --set NAME=VALUE [NAME=VALUE ...]

Shows the 133 header fields of each FILE with the texts of the header grid, one per line
as "name value"; undefined fields read "NO VALUE". Several files are shown one after the
other, each under a line "==> FILE <==". The values are those the window shows once the
file is loaded (nvhdr 6, names cleaned; every time field as stored). The files are only
read.

With --set, saves the header of each FILE as "Save Header" does after those cells were
typed into the grid: every other cell keeps what the grid shows, and the samples are not
touched. A value is read as the grid reads a cell: numbers from their leading digits, texts
padded or cut to the field's width, an empty value or NO VALUE for undefined. Field names
are those of the grid (kstnm, or KSTNM); an unknown name is refused with the list of valid
ones. Write-protected and big-endian files are refused (kalvo normalise converts the
latter). Each file is checked and saved on its own: one that is refused gets its error line
and the others are still saved (exit status 1). The folder is not browsed: after kalvo
normalise FOLDER a file ends exactly as a save in the window leaves it.

Options:
  --json              one JSON object per file: the file, its byte order and the fields
                      with their grid texts and values (numbers as numbers, null when
                      undefined); several files give one array of them
  --set NAME=VALUE    the cells to change before saving
  --help              this text

Examples:
  kalvo header /data/event1/KLV1.BHZ
  kalvo header /data/event1/KLV1.BHZ --set stla=38.25 stlo=27.5 kevnm="AEGEAN M4.1"
  kalvo header /data/event1/KLV1.* --set stla=38.25 stlo=27.5
)";

// "Give FOLDER first" follows from how list options are parsed: --only takes words until one
// begins with "-". In "kalvo cut --only KLV1 /data/event1 --from 30 --to 90" the folder becomes a
// second trace name, no positional word is left, and a handler asking for its folder reports
// "missing FOLDER". The help of the processing options is not part of this text; runSubcommand
// prints it afterwards.
constexpr std::string_view kCutHelp =
    R"(Usage: kalvo cut FOLDER... --from SEC --to SEC [--overwrite] [--only NAME ...]
       kalvo cut FOLDER... --start TIME --end TIME [--overwrite] [--only NAME ...]

Scans and loads FOLDER as the window does (browsing normalises it, see kalvo normalise),
then runs "CUT and Save" over every trace with the range from SEC to SEC seconds after
the common reference time (the earliest start, seconds set to 0; kalvo list shows the
starts), or from TIME to TIME given as ISO times (2024-04-09T10:04:12.5). The cut files
go into a new sub-folder cut01, cut02 ... of FOLDER, named after the upper-cased file name
and the start stamp yyyymmddhhnnss. Prints the cut folder and each file written. A trace
with no sample in the range is left out with an error line. Of each file only the header
and the samples of the range are read (unless the samples are processed), so a minute of
an archive of day files costs about a minute of reading.

Several folders are handled one after the other, each as if it were given alone; the
exit status is the worst of theirs.

Options:
  --from SEC, --to SEC      the range in seconds after the reference time
  --start TIME, --end TIME  the range as ISO 8601 times
  --overwrite               rewrite each trace's own file instead (its length is kept)
  --only NAME ...           only these traces: STATION.COMPONENT or STATION (all its
                            components), letters of either case; give FOLDER first
  --help                    this text

Examples:
  kalvo cut /data/event1 --from 30 --to 90
  kalvo cut /data/event1 --start 2024-04-09T10:04:00 --end 2024-04-09T10:05:30 --only KLV1
  kalvo cut /data/events/*/ --from 30 --to 90
)";

// --to names an output form here but a number of seconds in cut and plot. The two do not clash
// because each subcommand is parsed with its own option rules. The parser hands the form, the
// encoding and the record length on as plain text without comparing them with the choices listed
// here.
constexpr std::string_view kConvertHelp =
    R"(Usage: kalvo convert FOLDER... --to big-endian|text [--overwrite] [--only NAME ...]
       kalvo convert FOLDER... --to sac [--only NAME ...]
       kalvo convert FOLDER... --to mseed [--encoding float32|steim2|int32]
                     [--record-length N] [--only NAME ...]

Scans and loads FOLDER as the window does (browsing normalises it, see kalvo normalise),
then runs "Convert" on every trace: --to big-endian writes big-endian copies into the
sub-folder yyyymmddhhmmux (the reference time) as NAME.ux, or with --overwrite replaces
each file by its big-endian form; --to text writes one-column text files with the block
of header information into yyyymmddhhmmtxt as NAME.txt, with the decimal separator of
the regional settings. Prints each file written. With --only the samples of the other
traces are not read.

--to sac writes each trace of the folder's miniSEED files (a continuous segment of one
channel) as a little-endian SAC file into yyyymmddhhmmsac, named and filled as mseed2sac
does (NET.STA.LOC.CHA.Q.YYYY.DDD.HHMMSS.SAC), with depmin, depmax and depmen; the SAC
files of the folder are left as they are. --to mseed writes every trace, SAC or miniSEED,
as miniSEED into yyyymmddhhmmmseed (NET.STA.LOC.CHA.YYYY.DDD.HHMMSS.mseed; the codes of a
SAC trace are knetwk, kstnm, khole and kcmpnm); steim2 and int32 take only traces whose
samples are all integers, others are refused with one line. miniSEED files are never
changed.

Several folders are handled one after the other, each as if it were given alone; the
exit status is the worst of theirs.

Options:
  --to FORM             big-endian, text, sac or mseed
  --overwrite           with big-endian: convert the files themselves
  --encoding ENC        with mseed: float32 (the default), steim2 or int32
  --record-length N     with mseed: bytes a record, a power of two from 128 to 65536
                        (default 4096)
  --only NAME ...       only these traces: STATION.COMPONENT or STATION (a miniSEED
                        trace's channel is its component), letters of either case; give
                        FOLDER first
  --help                this text

Examples:
  kalvo convert /data/event1 --to text --only KLV1.HHZ KLV2.HHZ
  kalvo convert /data/event1 --to mseed --encoding steim2
)";

// -o is a full option name like the long ones, so the file is the next word or follows "="
// (-o=event1.png). Written together, as in -oevent1.png, the whole word is looked up as a name and
// refused as unknown.
constexpr std::string_view kPlotHelp =
    R"(Usage: kalvo plot FOLDER -o FILE.png|.svg|.pdf [--size WxH] [--from SEC --to SEC]
                  [--start TIME --end TIME] [--only NAME ...] [--utc] [--title TEXT]
       kalvo plot FOLDER ... -o DIR/ [options]

Draws the traces of FOLDER into a picture: one row per trace in the list order, each with
its channel code (NET.STA.LOC.CHA), its time axis, the range of its amplitudes and its
time markers; every pixel column shows the range of the samples in it. The folder is only
read: nothing is converted, renamed or corrected on disk (big-endian files are shown from
memory). FILE is written under a temporary name and takes its name only when complete; an
existing file is replaced only when it is a picture of that format that may be rewritten.
With several folders and -o DIR/ (the name ends in "/"), each folder gets its own picture
DIR/<folder name>.png. No display is needed.

Options:
  -o FILE | DIR/            the picture (.png, .svg or .pdf), or a folder for one PNG a folder
  --size WxH                the picture's size in pixels (default 1920 wide, 72 a row)
  --from SEC, --to SEC      the time window in seconds after the reference time (the
                            earliest start, seconds set to 0); default: all of every trace
  --start TIME, --end TIME  the time window as ISO 8601 times
  --only NAME ...           only these traces: STATION.COMPONENT or STATION
  --utc                     label the time axis with UTC date and time (default: seconds)
  --title TEXT              a title line above the rows
  --help                    this text

Examples:
  kalvo plot /data/event1 -o event1.png --utc --title "Event 1"
  mkdir -p figures && kalvo plot /data/events/*/ -o figures/
)";

// --all is a flag, so it may stand before or after the folders without taking one of them as its
// value; --all=yes is refused.
constexpr std::string_view kMergeHelp = R"(Usage: kalvo merge FOLDER... [--all]

Scans and loads FOLDER as the window does (browsing normalises it, see kalvo normalise),
then runs "Merge": each trace is joined with the next trace in the list of the same
station, component and sample interval that begins before it ends or at most 29 s after,
into the sub-folder Merge under the first file's upper-cased name. The pieces are joined
on the first one's sample grid, so that every sample keeps its time: where they overlap
the later piece's samples are taken, a gap is filled with zeros. Prints each file written
with the pieces it joins.

Several folders are handled one after the other, each as if it were given alone; the
exit status is the worst of theirs.

Options:
  --all     join all pieces: each run of pieces of one station and component (in the
            order of their start times, each at most 29 s after the one before) becomes
            one file, as "Join all pieces" on the panel
  --help    this text

Example:
  kalvo merge /data/event1 --all
)";

// Folders and files can be mixed because the parser only collects positional words and does not
// look at what they are. The row of this subcommand names runPicks directly, without the
// per-folder wrapper, so all paths arrive in one call and can share one table or JSON array.
constexpr std::string_view kPicksHelp = R"(Usage: kalvo picks FOLDER|FILE ... [--json]
       kalvo picks FILE [FILE ...] --set NAME=VALUE [NAME=VALUE ...]

Lists every time marker of the SAC files of each FOLDER, and of each SAC FILE: the origin
o, the first arrival a, the picks t0 .. t9 and the end f that a header defines, with their
labels (ko, ka, kt0 .. kt9, kf); several folders and files make one table (one JSON
array). One line per marker: path, network, station, location, channel, field, label, the
time (ISO 8601 UTC with milliseconds) and the seconds after the file's reference time.
Nothing is written.

With --set, saves markers into each FILE: NAME is a marker field (o, a, t0 .. t9, f) with
a time in seconds after the file's reference time (a=12.345) or as an ISO UTC time
(t1=2024-04-09T10:04:12.345), or a label field (ko, ka, kt0 .. kt9, kf) with a text of at
most 8 characters (ka=P); an empty value or NO VALUE makes the field undefined. Only the
bytes of those fields change, with the file locked. A file that cannot be saved
(write-protected, a link, big-endian, not SAC) gets an error line and keeps every byte;
the other files are still saved.

Options:
  --json              one JSON array with one object per marker: path, network, station,
                      location, channel, field, label (null when undefined), time, seconds
  --set NAME=VALUE    the marker fields to save
  --help              this text

Examples:
  kalvo picks /data/event1 --json
  kalvo picks /data/event1/KLV1.HHZ.SAC
  kalvo picks /data/event1/KLV1.HHZ.SAC /data/event1/KLV2.HHZ.SAC --set a=12.345 ka=P
)";

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its rows, such as the
// one runSubcommand holds, stay valid. The order of the rows is the order in which
// subcommandOverview lists them. A handler named directly gets all positional words in one call,
// which one joint list or one shared output folder needs; those given through inEachFolder work on
// one folder at a time. An option missing from a row is refused by parseArguments, so a new option
// has to be added here as well as in its handler and help text.
const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> all{
        {"list",
         "the SAC files of a folder and what browsing would change (read-only)",
         kListHelp,
         {{"--json", OptionKind::Flag}},
         runList},
        {"normalise",
         "the file changes browsing a folder makes, with a summary",
         kNormaliseHelp,
         {},
         inEachFolder<runNormalise>},
        {"cut", "cut a time range of every trace into new SAC files", kCutHelp,
         withProcessingOptions({{"--from", OptionKind::Value},
                                {"--to", OptionKind::Value},
                                {"--start", OptionKind::Value},
                                {"--end", OptionKind::Value},
                                {"--overwrite", OptionKind::Flag},
                                {"--only", OptionKind::List}}),
         inEachFolder<runCut>},
        {"convert", "big-endian copies, one-column text, SAC or miniSEED files of every trace",
         kConvertHelp,
         withProcessingOptions({{"--to", OptionKind::Value},
                                {"--overwrite", OptionKind::Flag},
                                {"--encoding", OptionKind::Value},
                                {"--record-length", OptionKind::Value},
                                {"--only", OptionKind::List}}),
         inEachFolder<runConvert>},
        {"merge",
         "join overlapping pieces of one station and component",
         kMergeHelp,
         {{"--all", OptionKind::Flag}},
         inEachFolder<runMerge>},
        {"plot", "draw the traces of folders into PNG, SVG or PDF pictures (read-only)", kPlotHelp,
         withProcessingOptions({{"-o", OptionKind::Value},
                                {"--size", OptionKind::Value},
                                {"--from", OptionKind::Value},
                                {"--to", OptionKind::Value},
                                {"--start", OptionKind::Value},
                                {"--end", OptionKind::Value},
                                {"--only", OptionKind::List},
                                {"--utc", OptionKind::Flag},
                                {"--title", OptionKind::Value}}),
         runPlot},
        {"header",
         "the 133 header fields of files, or save changed ones into them",
         kHeaderHelp,
         {{"--json", OptionKind::Flag}, {"--set", OptionKind::Pairs}},
         runHeader},
        {"picks",
         "the phase picks and time markers of a folder, or save some",
         kPicksHelp,
         {{"--json", OptionKind::Flag}, {"--set", OptionKind::Pairs}},
         runPicks},
    };
    return all;
}

// The comparison is exact: "List" or a shortened "norm" is not a subcommand.
bool isSubcommand(std::string_view word) {
    for (const Subcommand& command : subcommands())
        if (command.name == word)
            return true;
    return false;
}

std::string subcommandOverview() {
    std::string text = "Subcommands (kalvo SUBCOMMAND --help for each):\n";
    for (const Subcommand& command : subcommands()) {
        std::string name(command.name);
        // Pads the name with blanks to 11 characters so that the summaries line up: "list" gets 7
        // blanks, "normalise" 2. resize also cuts, so a name longer than 11 characters would lose
        // its end, and one of exactly 11 would touch its summary.
        name.resize(11, ' ');
        text += "  " + name + std::string(command.summary) + "\n";
    }
    return text;
}

// Gives null when the option was not given, and also for a flag, which is stored with no values;
// whether a flag was given shows only in the presence of its key in options. The pointer leads
// into this object, so it must not outlive it or be kept across a change of options. For an option
// of kind Value the last element is the single one, since parseArguments refuses a second.
const std::string* Arguments::value(std::string_view option) const {
    const auto found = options.find(option);
    if (found == options.end() || found->second.empty())
        return nullptr;
    return &found->second.back();
}

// Returns a copy, empty when the option was not given. After parsing, a list or pairs option that
// is present has at least one element, so an empty result means that it was left out.
std::vector<std::string> Arguments::list(std::string_view option) const {
    const auto found = options.find(option);
    return found == options.end() ? std::vector<std::string>{} : found->second;
}

// Goes through the words once, left to right; options and positional words may be mixed. Unknown
// options and missing, repeated or unwanted values throw UsageError, so the caller gets either a
// complete result or none. What the values mean is left to the handlers.
Arguments parseArguments(std::span<const std::string> arguments,
                         std::span<const OptionRule> options) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A lone "-" and an empty word count as positional, being too short to name an option. A
        // negative number standing alone does not: "-5" is looked up as an option and refused,
        // unless it comes after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        // The first "--" is dropped and makes every later word positional, which is how a folder
        // or file whose name begins with "-" can be given. It also ends a list: "--only KLV1 --
        // /data/event1" leaves the folder positional.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" separates name and value, so --title=a=b gives the value "a=b".
        // Without an "=" the position is npos and substr returns the whole word as the name.
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : options)
            if (candidate.name == name)
                rule = &candidate;
        if (!rule)
            throw UsageError("unknown option " + printable(name));
        // operator[] creates the entry even when nothing is added to it. For a flag this empty
        // entry is the whole record that it was given, and giving the flag twice changes nothing.
        std::vector<std::string>& values = parsed.options[name];
        switch (rule->kind) {
            case OptionKind::Flag:
                if (equals != std::string::npos)
                    throw UsageError(name + " takes no value");
                break;
            case OptionKind::Value:
                // A value given twice would leave one of them unused without a word.
                if (!values.empty())
                    throw UsageError(name + " is given more than once");
                if (equals != std::string::npos) {
                    // "--title=" stores an empty text, which still counts as a value: a later
                    // --title is refused as a repetition.
                    values.push_back(word.substr(equals + 1));
                } else {
                    // The next word is the value, whatever it looks like: --from -5 is a number.
                    if (i + 1 >= arguments.size())
                        throw UsageError(name + " needs a value");
                    // Moves the index onto the value, so that the loop does not read it again as
                    // an option or a positional word.
                    values.push_back(arguments[++i]);
                }
                break;
            case OptionKind::List:
            case OptionKind::Pairs: {
                // A list option may be repeated and its values add up: "--only KLV1 --only KLV2"
                // gives both names. Comparing with the size from before makes each occurrence
                // bring at least one value, even when an earlier one already did.
                const std::size_t before = values.size();
                if (equals != std::string::npos)
                    values.push_back(word.substr(equals + 1));
                // Decides whether the next word still belongs to the option. A list ends at a word
                // beginning with "-", pairs end at the first word without "=", so in "--set
                // a=12.345 KLV1.HHZ.SAC" the file name stays positional. The form with "=" goes on
                // in the same way: "--only=KLV1 KLV2" takes both names.
                const auto takes = [&](const std::string& next) {
                    return rule->kind == OptionKind::List ? !next.starts_with("-")
                                                          : next.find('=') != std::string::npos;
                };
                while (i + 1 < arguments.size() && takes(arguments[i + 1]))
                    values.push_back(arguments[++i]);
                if (values.size() == before)
                    throw UsageError(name + " needs at least one value");
                break;
            }
        }
    }
    return parsed;
}

// Reads the whole text as one finite number or throws UsageError, with `what` naming the argument
// in the message. from_chars ignores the locale, so the decimal separator is a point under any
// regional setting, and it skips no blanks: " 5" is refused.
double parseNumber(std::string_view text, std::string_view what) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here to let "+5" read
    // as 5.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // Each test stops a different input: the error code catches text without a number and values
    // out of range such as 1e999, end != last catches trailing text as in "30s", and isfinite
    // catches "inf" and "nan", which from_chars reads successfully.
    if (text.empty() || error != std::errc{} || end != last || !std::isfinite(value))
        throw UsageError(std::string(what) + ": not a number: " + printable(text));
    return value;
}

// Accepts yyyy-mm-ddThh:mm with optional seconds and fraction. The whole seconds and the fraction
// are returned separately: 2024-04-09T10:04:12.5 gives the date and time up to 12 s in `whole` and
// 0.5 in `fraction`. A date without a time is refused, and so is an offset such as +02:00, because
// the only thing allowed after the minutes, apart from a final Z, is ":".
GivenTime parseIsoTime(std::string_view text, std::string_view what) {
    // Builds the error without throwing it, so that each place states its own throw. It quotes
    // `text` as it was given, not `rest`, from which a final Z may have been removed.
    const auto refuse = [&]() -> UsageError {
        return UsageError(std::string(what) +
                          ": not a time like 2024-04-09T10:04:12.5: " + printable(text));
    };
    std::string_view rest = text;
    if (!rest.empty() && (rest.back() == 'Z' || rest.back() == 'z'))
        rest.remove_suffix(1);
    // Fixed fields: yyyy-mm-ddThh:mm, then optionally :ss and .fraction.
    auto number = [&](std::size_t at, std::size_t digits) -> int32_t {
        // The length is checked before any character is read, so a text that ends early is refused
        // and not read past its end. Only digits are accepted, which rules out signs and blanks;
        // whether a month or an hour is within its range is not checked here but left to
        // DateTime::fromParts.
        if (at + digits > rest.size())
            throw refuse();
        int32_t value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                throw refuse();
            value = value * 10 + (rest[i] - '0');
        }
        return value;
    };
    auto expect = [&](std::size_t at, std::string_view chars) {
        if (at >= rest.size() || chars.find(rest[at]) == std::string_view::npos)
            throw refuse();
    };
    DateTimeParts parts;
    parts.year = number(0, 4);
    expect(4, "-");
    parts.month = number(5, 2);
    expect(7, "-");
    parts.day = number(8, 2);
    // Either "T" or a blank may separate date and time; a lower-case "t" is refused.
    expect(10, "T ");
    parts.hour = number(11, 2);
    expect(13, ":");
    parts.minute = number(14, 2);
    // 16 is the length of yyyy-mm-ddThh:mm, so the text may end here. With ":ss" the position
    // moves on to 19, where it may end again or go on with the fraction.
    std::size_t at = 16;
    GivenTime given;
    if (at < rest.size()) {
        expect(at, ":");
        parts.second = number(at + 1, 2);
        at += 3;
        if (at < rest.size()) {
            expect(at, ".");
            // A point needs at least one digit after it: "10:04:12." is refused.
            if (at + 1 >= rest.size())
                throw refuse();
            // Each digit counts a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01 = 0.25.
            // The number of digits is not limited.
            double scale = 0.1;
            for (std::size_t i = at + 1; i < rest.size(); ++i, scale /= 10) {
                if (rest[i] < '0' || rest[i] > '9')
                    throw refuse();
                given.fraction += (rest[i] - '0') * scale;
            }
        }
    }
    try {
        // Digits in the right places can still name no real date; the invalid_argument thrown for
        // them becomes the same usage error as a wrong form, so the user sees the text that was
        // typed.
        given.whole = DateTime::fromParts(parts);
    } catch (const std::invalid_argument&) {
        throw refuse();
    }
    return given;
}

// Makes text from outside, such as file names and header texts, fit for one line on a terminal:
// control bytes, newline and tab included, and bytes that form no valid UTF-8 become \x and two
// hex digits, while valid characters beyond ASCII are kept. An escape byte followed by "[2J" comes
// out as \x1b[2J. A backslash in the text is not escaped itself, so the result is for reading and
// cannot be turned back with certainty.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The conversion to unsigned matters where char is signed: bytes from 0x80 up would be
        // negative there and the range tests below would miss them.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            // U+0080..U+009F are control characters too (U+009B starts a terminal command).
            const bool c1 =
                length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            // A valid sequence is copied whole and skipped in one step. Otherwise only its first
            // byte is escaped and the loop goes on with the next one, so C2 9B comes out as
            // \xc2\x9b and an invalid byte does not swallow the good text after it.
            if (length > 0 && !c1) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
        ++i;
    }
    return out;
}

// Header texts are padded with blanks to their fixed width; only the blanks at the end are cut, so
// "KLV1    " gives "KLV1" and a leading blank stays. A text of blanks alone gives an empty string.
// The result is a copy and does not depend on `name` afterwards.
std::string trimmedName(const SacText8& name) {
    const std::string_view text = name.view();
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// The quotes keep an empty name visible in a message, as ''.
std::string quotedName(const SacText8& name) {
    return "'" + printable(trimmedName(name)) + "'";
}

FailureReport::FailureReport(CommandIo& io) : m_io(io) {}

void FailureReport::fail(std::string_view message) {
    {
        // Counting and writing happen under one lock, so that failures reported from several
        // threads are all counted and their lines do not mix. The block ends before logError, so
        // the lock is not held while the log is written. The terminal gets the escaped text, the
        // log the message as it is.
        const std::lock_guard lock(m_mutex);
        ++m_count;
        m_io.err << "kalvo: " << printable(message) << '\n';
    }
    logError(message);
}

namespace {

// Tells two cases apart by the exception: a path that does not exist or is no folder is wrong
// usage, while a folder that exists but cannot be opened is a FileError carrying errno. stat
// follows symbolic links, so a link to a folder is accepted. The opened handle serves only as a
// test and is closed on return.
void requireFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UsageError(printable(folder) + ": no such folder");
    // A folder that cannot be read is a failure with its cause, not an empty folder.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        throw FileError("read the folder", folder, errno);
}

// A failure that ended a run: the core reports its failures itself, so this is the one line.
int endedRun(std::string_view command, const std::exception& e, CommandIo& io) {
    // The log line keeps the description as it is; the line for the terminal goes through
    // printable, since the description can contain a file name. The returned status lets callers
    // treat this like the result of a finished run.
    logError(std::string(command) + " " + e.what());
    io.err << "kalvo " << command << ": " << printable(e.what()) << '\n';
    return kExitFileFailed;
}

}  // namespace

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// For a handler that works on exactly one folder. The number of words is checked before the disk
// is touched, and the extra word is quoted in the message because it is often a value that lost
// its option.
std::string folderArgument(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FOLDER");
    if (arguments.positional.size() > 1)
        throw UsageError("one FOLDER only, got also " + printable(arguments.positional[1]));
    requireFolder(arguments.positional.front());
    return withoutTrailingSlashes(arguments.positional.front());
}

// Checks every folder before returning, so one mistyped name among several is refused before work
// on the others begins. The order is kept, and a folder given twice stays in the list twice.
std::vector<std::string> folderArguments(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FOLDER");
    std::vector<std::string> folders;
    for (const std::string& folder : arguments.positional) {
        requireFolder(folder);
        folders.push_back(withoutTrailingSlashes(folder));
    }
    return folders;
}

// Runs `run` once for each folder, giving it arguments in which that folder is the only positional
// word, and returns the highest status. With a single folder the arguments are passed on as they
// came and exceptions go straight to runSubcommand; with several, a failure is reported here so
// that the remaining folders still get their turn.
int runInEachFolder(const Arguments& arguments, CommandIo& io,
                    int (*run)(const Arguments& arguments, CommandIo& io)) {
    const std::vector<std::string> folders = folderArguments(arguments);
    if (folders.size() == 1)
        return run(arguments, io);
    int worst = kExitDone;
    // One copy serves all rounds: the options and the subcommand name stay the same and only the
    // positional word is replaced.
    Arguments one = arguments;
    for (const std::string& folder : folders) {
        one.positional = {folder};
        try {
            // Taking the maximum relies on the exit codes growing with severity; a new code has to
            // keep that order.
            worst = std::max(worst, run(one, io));
        } catch (const UsageError&) {
            // Wrong usage comes from the command line, which the folders share, so going on would
            // repeat the same message for each. It is passed to runSubcommand, which adds the hint
            // to --help. Work already done in earlier folders stays.
            throw;
        } catch (const std::exception& e) {
            worst = std::max(worst, endedRun(arguments.subcommand, e, io));
        }
    }
    return worst;
}

namespace {

// Folders, devices and pipes are refused along with missing paths; a symbolic link is judged by
// what it leads to. Whether the file can be opened is not tested, so that shows only when it is
// read.
void requireRegularFile(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw UsageError(printable(file) + ": no such file");
}

}  // namespace

// The single-file counterpart of folderArgument. The path is returned exactly as typed, with no
// slashes removed.
std::string fileArgument(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FILE");
    if (arguments.positional.size() > 1)
        throw UsageError("one FILE only, got also " + printable(arguments.positional[1]));
    requireRegularFile(arguments.positional.front());
    return arguments.positional.front();
}

// As with folders, every path is checked first: one missing file refuses the whole command before
// any file is read or changed. A file that exists but cannot be handled is left to the handler.
std::vector<std::string> fileArguments(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FILE");
    for (const std::string& file : arguments.positional)
        requireRegularFile(file);
    return arguments.positional;
}

// The first sample lies header.b seconds after the reference time, so the start is that time moved
// by b. An empty result is passed on to the caller.
std::optional<std::string> isoStartTime(const SacHeader& header, ErrorReport& errors) {
    return isoTimeAfterReference(header, header.b, errors);
}

// `arguments` begins with the subcommand's name and must not be empty, since front() is taken
// without a check. Exceptions derived from std::exception that are thrown while parsing or running
// end here and become an exit status.
int runSubcommand(std::span<const std::string> arguments, CommandIo& io) {
    const std::string& name = arguments.front();
    const Subcommand* command = nullptr;
    for (const Subcommand& candidate : subcommands())
        if (candidate.name == name)
            command = &candidate;
    if (!command) {
        io.err << "kalvo: unknown subcommand " << printable(name) << " (see kalvo --help)\n";
        return kExitUsage;
    }
    const std::span<const std::string> rest = arguments.subspan(1);
    // Help is looked for before parsing, so it is shown even when the rest of the line is
    // incomplete, as in "kalvo cut --from --help", where parsing would take --help as the value of
    // --from. Words after "--" are left alone, so a file may bear that name.
    for (const std::string& word : rest) {
        if (word == "--")
            break;
        if (word == "--help" || word == "-h") {
            io.out << command->help;
            // Help asked for goes to the normal output with the status for success. The shared
            // options are described in one text of their own, added only for subcommands whose
            // rules include them.
            if (takesProcessingOptions(command->options))
                io.out << kProcessingHelp;
            return kExitDone;
        }
    }
    try {
        Arguments parsed = parseArguments(rest, command->options);
        // The name has to be set before the handler runs, because runInEachFolder puts it into the
        // failure lines it writes.
        parsed.subcommand = name;
        return command->run(parsed, io);
    } catch (const UsageError& e) {
        // The message is written without printable: the user's words quoted in the usage errors
        // above were already escaped when the message was built. Usage errors go to the terminal
        // only, while other failures are logged too, through endedRun.
        io.err << "kalvo " << name << ": " << e.what() << " (see kalvo " << name << " --help)\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        return endedRun(name, e, io);
    }
}

}  // namespace kalvo::cli
