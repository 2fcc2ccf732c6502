#include "browse/session.h"

namespace kalvo {

void Session::ResizeTraceTable(int32_t count) {
    TracePath.redim(count);
    TraceHeader.redim(count);
    TraceWave.redim(count);
    TraceStartSec.redim(count);
    TraceGain.redim(count);
    TraceZoomed.redim(count);
    TraceWindow.redim(count);
    TracePyramid.redim(count);
    TrendRemoved = {};
    WorkTrend = {};
    TraceTrendFits->clear();
}

bool Session::isRowChecked(int32_t k) const {
    if (k < 0 || static_cast<size_t>(k) >= FileRows.size())
        return false;
    return FileRows[static_cast<size_t>(k)].checked;
}

}  // namespace kalvo
