#include "ui/window_state.h"

#include <limits>

#include "signal/calendar.h"
#include "signal/number_text.h"

namespace kalvo {

namespace {

// The visible-plots count that every folder change and scan puts into the box.
constexpr const char* kDefaultVisiblePlots = "9";

// "Files" is tab 2 of the left tab strip.
constexpr int kFilesTab = 2;

}  // namespace

void followStage(WindowState& state, BrowseStage stage, const Session& session) {
    switch (stage) {
        case BrowseStage::FolderChanged:
            state.toolsEnabled = false;
            state.visibleTracesText = kDefaultVisiblePlots;
            state.toolStripVisible = false;
            break;
        case BrowseStage::ScanStarted:
            state.caption = "Kalvo [" + session.folder + "]";
            state.visibleTracesText = kDefaultVisiblePlots;
            break;
        case BrowseStage::FilesListed:
            state.toolsEnabled = true;
            state.selectedTab = kFilesTab;
            break;
        case BrowseStage::LoadStarted:
            state.toolStripVisible = true;
            break;
        case BrowseStage::TracesLoaded:
            state.statusText = "Reference time= " + session.refTimeText;
            break;
        case BrowseStage::ResetStarted:
            visiblePlotsCount(state, session.traceCount());
            break;
        case BrowseStage::FileConverted:
        case BrowseStage::LoadEnded:
        case BrowseStage::FolderLoaded:
            break;
    }
}

void followProgress(WindowState& state, int32_t i, int32_t count) {
    state.statusText =
        i < 1 ? "Please wait loading... 1/" + signSpacedText(count)
              : "Please wait loading... " + signSpacedText(i) + "/" + signSpacedText(count);
}

int32_t visiblePlotsCount(WindowState& state, int32_t N) {
    double value = typedNumber(state.visibleTracesText);
    if (value < 1.0) {
        state.visibleTracesText = std::to_string(N);
        value = N;
    }
    // A count above N is replaced by N before it is narrowed to 16 bits, so no typed number can
    // overflow. Rounding first keeps 3.4 for three traces as typed (it rounds to 3).
    const int64_t rounded = value > static_cast<double>(std::numeric_limits<int32_t>::max())
                                ? int64_t{N} + 1
                                : roundHalfEven(value);
    if (rounded > N) {
        state.visibleTracesText = std::to_string(N);
        return N;
    }
    return static_cast<int32_t>(rounded);
}

}  // namespace kalvo
