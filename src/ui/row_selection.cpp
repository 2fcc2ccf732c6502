#include "ui/row_selection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "signal/calendar.h"
#include "ui/file_rows.h"
#include "ui/main_window.h"

namespace kalvo {

void fileCheckReleased(MainWindow& window, int32_t k) {
    BrowseState& session = window.browseState();
    const bool checked = session.listedFiles.at(static_cast<size_t>(k)).checked;
    TraceRowState& toggle = window.windowState().traceRows.at(static_cast<size_t>(k));
    toggle.emphasis = checked;
    toggle.checked = checked;
    window.selectTraceRow(k);
}

void traceToggleReleased(MainWindow& window, int32_t k) {
    BrowseState& session = window.browseState();
    TraceRowState& toggle = window.windowState().traceRows.at(static_cast<size_t>(k));
    toggle.emphasis = toggle.checked;
    session.listedFiles.at(static_cast<size_t>(k)).checked = toggle.checked;
    window.fileRows()->show();
    window.selectTraceRow(k);
    session.currentRow = k;
    session.currentIndex = k;
}

void applySelection(BrowseState& session, WindowState& state, int32_t row) {
    // After a load that ended early, rows of the later traces do not exist: the rows that do
    // are coloured, a file row without its toggle by its own check box.
    for (size_t k = 0; k < session.traces.size(); ++k) {
        const bool hasToggle = k < state.traceRows.size();
        const bool hasFileRow = k < state.fileRows.size() && k < session.listedFiles.size();
        if (!hasToggle && !hasFileRow)
            break;
        const bool checked =
            hasToggle ? state.traceRows[k].checked : session.listedFiles[k].checked;
        const Rgb background = checked ? state.checkedRowColor : state.uncheckedRowColor;
        if (hasToggle) {
            state.traceRows[k].emphasis = checked;
            state.traceRows[k].background = background;
        }
        if (hasFileRow)
            state.fileRows[k].background = background;
    }
    state.fileRows.at(static_cast<size_t>(row)).background = state.selectedRowColor;
    state.traceRows.at(static_cast<size_t>(row)).background = state.selectedRowColor;
    session.currentRow = row;
    session.currentIndex = row;
}

int32_t stationClickScrollPosition(double virtualHeight, int32_t k, int32_t count) {
    if (count == 0)
        throw std::domain_error("Division by zero");
    const int64_t h = roundHalfEven(virtualHeight);
    // In 64 bits: with thousands of rows h x k passes 32 bits long before the position does,
    // and a label far down the list must still bring its row into view.
    const int64_t product = h * k;
    const int64_t position =
        roundHalfEven(static_cast<double>(product) / static_cast<double>(count));
    if (position < std::numeric_limits<int32_t>::min() ||
        position > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Overflow");
    return static_cast<int32_t>(position);
}

}  // namespace kalvo
