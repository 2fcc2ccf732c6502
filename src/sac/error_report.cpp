/*
 * Hands each failure line unchanged to LogError, which appends it to the log.
 */
#include "sac/error_report.h"

#include "sac/error_log.h"

namespace kalvo {

void ErrorLogReport::failed(std::string_view line) {
    LogError(line);
}

}  // namespace kalvo
