#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvo {

/// A trace that a tool run passed over, and why.
struct SkippedTrace {
    int32_t trace = 0;    ///< index of the trace in the request
    std::string path;     ///< the trace's file
    std::string reason;   ///< what stopped it (also the text of its error-log line, if logged)
    bool logged = false;  ///< whether the run wrote an error-log line for it
};

/// ASCII upper case of a file name; other bytes unchanged.
std::string upperCaseName(std::string_view name);

/// The upper-cased base name of a trace's path for output names: the path trimmed of blanks,
/// the part after its last "/", in upper case.
std::string outputBaseName(std::string_view path);

}  // namespace kalvo
