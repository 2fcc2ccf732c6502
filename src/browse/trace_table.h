#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "trace/colour.h"

namespace kalvo {

/// State of detected-file row k on the "Files" page (its check box, station and path labels).
struct FileRowState {
    bool checked = false;     ///< fileCheck(k): takes part in the batch tools
    std::string caption;      ///< fileCheck(k) caption ("STN" + k for created rows)
    std::string stationText;  ///< stationLabel(k): 4 characters of station, blank, 3 of component
    /// The full stream code NET.STA.LOC.CHA that stationLabel(k) and the trace row show, so that no
    /// two channels look alike (empty: the row shows stationText).
    std::string channelCode;
    std::string path;  ///< pathLabel(k): full path of the file
    bool visible = false;
    Rgb background = rgb(244, 244, 244);
};

/// The selection band selectionBand(k) of a trace row, in seconds on the common time axis (the x
/// units of the row's picture). It spans the picture's whole height and is shown only while
/// the right button is dragged.
struct SelectionBand {
    bool visible = false;
    double left = 0.0;
    double width = 0.0;
    friend bool operator==(const SelectionBand&, const SelectionBand&) = default;
};

}  // namespace kalvo
