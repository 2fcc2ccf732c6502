// kalvo: `kalvo SUBCOMMAND ...` runs one of the file tools (see kalvo --help). Everything else
// (`kalvo [FOLDER]`, `kalvo --snapshot FILE.png ...`) is the window's, which is its own program
// beside this one: this one loads no Qt, so that a subcommand starts at once.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "sac/file_layer.h"

namespace {

// The decimal separator of the regional settings. Where the window is built, as its tools take
// it (from the module that asks Qt); otherwise, or when the module cannot be loaded, from the C++
// locale that LC_ALL, LC_NUMERIC or LANG name; "." when the system has no such locale.
std::string regionalDecimalPoint() {
#ifdef KALVO_REGIONAL_MODULE
    const std::string module = (kalvo::programFolder() / KALVO_REGIONAL_MODULE).string();
    // Never unloaded: Qt does not take being unloaded well.
    if (void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        using Find = int (*)(char*, int);
        if (const auto find =
                reinterpret_cast<Find>(::dlsym(handle, "kalvoRegionalDecimalPoint"))) {
            char point[16];
            if (find(point, sizeof point) > 0)
                return point;
        }
    }
#endif
    try {
        return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
    } catch (const std::exception&) {
        return ".";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef KALVO_WINDOW_PROGRAM
    // Pictures are drawn with Qt: `kalvo plot` is run by the window's program, which draws
    // them on its offscreen platform without a display.
    if (!arguments.empty() && arguments.front() == "plot") {
        const std::string window = (kalvo::programFolder() / KALVO_WINDOW_PROGRAM).string();
        ::execv(window.c_str(), argv);
        std::cerr << "kalvo plot: cannot start " << window << ": " << std::strerror(errno) << '\n';
        return kalvo::cli::kExitUsage;
    }
#endif
    if (!arguments.empty() && kalvo::cli::isSubcommand(arguments.front())) {
        kalvo::cli::CommandIo io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                                 regionalDecimalPoint};
        const int status = kalvo::cli::runSubcommand(arguments, io);
        std::cout.flush();
        return status;
    }
#ifdef KALVO_WINDOW_PROGRAM
    const std::string window = (kalvo::programFolder() / KALVO_WINDOW_PROGRAM).string();
    ::execv(window.c_str(), argv);
    std::cerr << "kalvo: cannot start the window, " << window << ": " << std::strerror(errno)
              << '\n';
    return kalvo::cli::kExitUsage;
#else
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << "Usage: kalvo SUBCOMMAND ...\n\n"
                     "Kalvo, a viewer and file utility for SAC seismic recordings (built "
                     "without its window).\n\n"
                  << kalvo::cli::subcommandOverview();
        return kalvo::cli::kExitDone;
    }
    std::cerr << "kalvo: this build has no window; give a subcommand (see kalvo --help)\n";
    return kalvo::cli::kExitUsage;
#endif
}
