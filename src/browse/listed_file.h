#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo {

/// A file (or miniSEED segment) the scan listed: what the batch tools and the listing need of
/// it (the load reads the trace records the scan made beside it).
struct ListedFile {
    bool checked = false;     ///< takes part in the batch tools
    std::string stationText;  ///< 4 characters of station, blank, 3 of component
    /// The full stream code NET.STA.LOC.CHA that the rows show, so that no two channels look
    /// alike (empty: they show stationText).
    std::string channelCode;
    std::string path;  ///< full path of the file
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
