#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "log/error_log.h"

namespace kalvo {

/// Runs an event handler's body so that no failure inside it can end the program: whatever it
/// throws is caught and written as one error-log line, `operation` (the handler's name with its
/// separator, kLogWindowResize) followed by what failed.
template <class Body>
void guarded(std::string_view operation, Body&& body) noexcept {
    // One blank between the operation's name and the message, whichever way it is given.
    const auto prefixed = [operation](std::string_view text) {
        std::string line(operation);
        if (!line.empty() && line.back() != ' ')
            line += ' ';
        return line.append(text);
    };
    try {
        body();
    } catch (const std::exception& e) {
        logError(prefixed(e.what()));
    } catch (...) {
        logError(prefixed("unknown failure"));
    }
}

}  // namespace kalvo
