#include "cli/command_line.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "signal/calendar.h"

#include "sac/error_log.h"

namespace kalvo::cli {

namespace {

constexpr std::string_view kListHelp = R"(Usage: kalvo list FOLDER [--json]

Lists the SAC files of FOLDER as the folder scan detects them, in either byte order, and
what browsing the folder would change in each. Nothing is written.

One line per file: path, station, component, byte order, start time (ISO 8601 with
milliseconds: the reference time plus nzmsec and b), delta, npts, iftype, and the changes
browsing would make (conversion to little-endian order, cleaned station and component
names, nvhdr raised to 6, b set to 0). Files that look like SAC but would not be listed
say why.

Options:
  --json    one JSON array with one object per file instead of the columns
  --help    this text

Example:
  kalvo list /data/event1 --json
)";

constexpr std::string_view kNormaliseHelp = R"(Usage: kalvo normalise FOLDER

Makes exactly the file changes that browsing FOLDER in the window makes: big-endian SAC
files are converted to little-endian order in place (atomically), station and component
names are cleaned and component codes mapped (V, 1, UD -> Z; NS, 2 -> N; EW, 3 -> E), and
the load's corrections are written (nvhdr raised to 6, b set to 0 when iztype is 9).
Prints each file that changed and a summary. Write-protected files are left as they are.

Options:
  --help    this text

Example:
  kalvo normalise /data/event1
)";

constexpr std::string_view kHeaderHelp = R"(Usage: kalvo header FILE [--json]

Shows the 133 header fields of FILE with the texts of the header grid, one per line as
"name value"; undefined fields read "NO VALUE". The values are those the window shows
once the file is loaded (nvhdr 6, b 0 for iztype 9, e recomputed for time series). The
file is only read.

Options:
  --json    one JSON object: the file, its byte order and the fields with their grid
            texts and values (numbers as numbers, null when undefined)
  --help    this text

Example:
  kalvo header /data/event1/KLV1.BHZ
)";

}  // namespace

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
         runNormalise},
        {"header",
         "the 133 header fields of a file with their grid texts",
         kHeaderHelp,
         {{"--json", OptionKind::Flag}},
         runHeader},
    };
    return all;
}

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
        name.resize(11, ' ');
        text += "  " + name + std::string(command.summary) + "\n";
    }
    return text;
}

const std::string* Arguments::value(std::string_view option) const {
    const auto found = options.find(option);
    if (found == options.end() || found->second.empty())
        return nullptr;
    return &found->second.back();
}

std::vector<std::string> Arguments::list(std::string_view option) const {
    const auto found = options.find(option);
    return found == options.end() ? std::vector<std::string>{} : found->second;
}

Arguments parseArguments(std::span<const std::string> arguments,
                         std::span<const OptionSpec> options) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : options)
            if (candidate.name == name)
                spec = &candidate;
        if (!spec)
            throw UsageError("unknown option " + printable(name));
        std::vector<std::string>& values = parsed.options[name];
        switch (spec->kind) {
            case OptionKind::Flag:
                if (equals != std::string::npos)
                    throw UsageError(name + " takes no value");
                break;
            case OptionKind::Value:
                if (equals != std::string::npos) {
                    values.push_back(word.substr(equals + 1));
                } else {
                    // The next word is the value, whatever it looks like: --from -5 is a number.
                    if (i + 1 >= arguments.size())
                        throw UsageError(name + " needs a value");
                    values.push_back(arguments[++i]);
                }
                break;
            case OptionKind::List: {
                const std::size_t before = values.size();
                if (equals != std::string::npos)
                    values.push_back(word.substr(equals + 1));
                while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
                    values.push_back(arguments[++i]);
                if (values.size() == before)
                    throw UsageError(name + " needs at least one value");
                break;
            }
        }
    }
    return parsed;
}

double parseNumber(std::string_view text, std::string_view what) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc{} || end != last || !std::isfinite(value))
        throw UsageError(std::string(what) + ": not a number: " + printable(text));
    return value;
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string trimmedName(const SacText8& name) {
    const std::string_view text = name.view();
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string quotedName(const SacText8& name) {
    return "'" + printable(trimmedName(name)) + "'";
}

FailureReport::FailureReport(CommandIo& io) : m_io(io) {
    setErrorLogListener([this](std::string_view message) {
        ++m_count;
        m_io.err << "kalvo: " << printable(message) << '\n';
    });
}

FailureReport::~FailureReport() {
    setErrorLogListener({});
}

void FailureReport::fail(std::string_view message) {
    LogError(message);
}

std::string folderArgument(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FOLDER");
    if (arguments.positional.size() > 1)
        throw UsageError("one FOLDER only, got also " + printable(arguments.positional[1]));
    const std::string& folder = arguments.positional.front();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UsageError(printable(folder) + ": no such folder");
    return folder;
}

std::string fileArgument(const Arguments& arguments) {
    if (arguments.positional.empty())
        throw UsageError("missing FILE");
    if (arguments.positional.size() > 1)
        throw UsageError("one FILE only, got also " + printable(arguments.positional[1]));
    const std::string& file = arguments.positional.front();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw UsageError(printable(file) + ": no such file");
    return file;
}

std::optional<std::string> isoStartTime(const SacHeader& header) {
    try {
        const DateTime reference = headerReferenceTime(header);
        const double offset = static_cast<double>(header.b) * 1000.0;
        if (!std::isfinite(offset) || std::fabs(offset) > 1e15)
            return std::nullopt;
        const int64_t milliseconds =
            reference.secondsSinceEpoch() * 1000 + header.nzmsec + roundHalfEven(offset);
        // Whole seconds rounded down, so that a time before the epoch keeps 0..999 ms.
        int64_t seconds = milliseconds / 1000;
        int64_t rest = milliseconds % 1000;
        if (rest < 0) {
            rest += 1000;
            --seconds;
        }
        const DateTimeParts p = DateTime::fromSeconds(seconds).parts();
        char text[48];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month,
                      p.day, p.hour, p.minute, p.second, static_cast<int>(rest));
        return std::string(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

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
    for (const std::string& word : rest) {
        if (word == "--")
            break;
        if (word == "--help" || word == "-h") {
            io.out << command->help;
            return kExitDone;
        }
    }
    try {
        const Arguments parsed = parseArguments(rest, command->options);
        return command->run(parsed, io);
    } catch (const UsageError& e) {
        io.err << "kalvo " << name << ": " << e.what() << " (see kalvo " << name << " --help)\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        // The core reports its failures itself; what reaches here ended the run.
        LogError(name + " " + e.what());
        io.err << "kalvo " << name << ": " << printable(e.what()) << '\n';
        return kExitFileFailed;
    }
}

}  // namespace kalvo::cli
