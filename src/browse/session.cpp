/*
 * Empties the session's trace list and looks up traces and file rows under two conventions: trace
 * numbers start at 1 and throw when out of range, row indices start at 0 and give false.
 */
#include "browse/session.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kalvo {

void Session::resetTraces(int32_t count) {
    // Clearing first makes every record fresh; resizing alone would keep old ones.
    traces.clear();
    traces.resize(static_cast<size_t>(count < 0 ? 0 : count));
    TrendRemoved = {};
    WorkTrend = {};
    TraceTrendFits->clear();
}

TraceRecord& Session::traceNumber(int32_t n) {
    return const_cast<TraceRecord&>(std::as_const(*this).traceNumber(n));
}

const TraceRecord& Session::traceNumber(int32_t n) const {
    if (n < 1 || static_cast<size_t>(n) > traces.size())
        throw std::out_of_range("trace index " + std::to_string(n));
    return traces[static_cast<size_t>(n - 1)];
}

bool Session::isRowChecked(int32_t k) const {
    if (k < 0 || static_cast<size_t>(k) >= FileRows.size())
        return false;
    return FileRows[static_cast<size_t>(k)].checked;
}

}  // namespace kalvo
