// kalvo built without the window: the file tools' subcommands only.

#include <unistd.h>

#include <iostream>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace {

// The decimal separator of the regional settings (LC_ALL, LC_NUMERIC, LANG); "." when the
// environment names no locale this system has.
std::string regionalDecimalPoint() {
    try {
        return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
    } catch (const std::exception&) {
        return ".";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && kalvo::cli::isSubcommand(arguments.front())) {
        kalvo::cli::CommandIo io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                                 regionalDecimalPoint()};
        return kalvo::cli::runSubcommand(arguments, io);
    }
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << "Usage: kalvo SUBCOMMAND ...\n\n"
                     "Kalvo, a viewer and file utility for SAC seismic recordings (built "
                     "without its window).\n\n"
                  << kalvo::cli::subcommandOverview();
        return kalvo::cli::kExitDone;
    }
    std::cerr << "kalvo: this build has no window; give a subcommand (see kalvo --help)\n";
    return kalvo::cli::kExitUsage;
}
