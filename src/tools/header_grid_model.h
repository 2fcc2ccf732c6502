#pragma once

#include <array>
#include <string>

#include "sac/sac_header.h"
#include "signal/number_text.h"

namespace kalvo {

/// Rows of the header grid: 0..69 reals, 70..109 integers, 110..132 texts (file order).
inline constexpr int kHeaderGridRows = static_cast<int>(kSacFieldCount);
/// Cell of the station name and of the component name (they make the panel caption).
inline constexpr int kStationCell = 110;
inline constexpr int kComponentCell = 129;
/// Cell of the sample count (halved for spectral files).
inline constexpr int kNptsCell = 79;

/// One value cell of the header grid.
struct HeaderGridCell {
    std::string text;        ///< what the cell shows (8-bit text, as in the file)
    bool undefined = false;  ///< shown as "NO VALUE" in the undefined-value colour
};

/// What the grid shows for one header: the 133 cells and the caption of the "Header" panel.
struct HeaderGridContents {
    std::array<HeaderGridCell, kSacFieldCount> cells;
    std::string caption;  ///< kstnm and kcmpnm with their blanks, before "NO VALUE" replaces them
};

/// The cell texts and the panel caption for `header` (showHeader without widgets). The npts
/// cell of a spectral header (iftype 2 or 3) shows half the in-memory count, the file's count.
HeaderGridContents headerGridContents(const SacHeader& header);

/// One cell of headerGridContents(header): row `cell`, 0..132.
HeaderGridCell headerGridCell(const SacHeader& header, int cell);

}  // namespace kalvo
