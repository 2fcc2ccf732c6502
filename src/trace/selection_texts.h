#pragma once

#include <array>
#include <string>
#include <string_view>

#include "signal/number_text.h"
#include "trace/selection.h"

namespace kalvo {

/// The texts of the three "Cut and Save" boxes selectionBox(0..2): the start, the end and the
/// length of the selected range, in seconds after referenceTime. They format the Selection
/// (selection.h) that the cut takes; selectionOf() reads them back.
///
/// The boxes keep each other consistent: a change of the length sets the end to start +
/// length, a change of the start or of the end sets the length to end - start, and each text
/// so set is a change of its own, until a text no longer changes. Whoever holds the texts (the
/// window, the command line) changes them through setCutText() or reports a typed change with
/// cutTextChanged(), so that every holder ends with the same three texts.
///
/// The mouse writes whole seconds with secondsText() ("12.000"); the rules write
/// plainNumberText() ("21"). Numbers are read back leniently with cutTextValue().
using CutTexts = std::array<std::string, 3>;

inline constexpr int kCutBegin = 0;   ///< selectionBox(0), "Beginning offset (sec)"
inline constexpr int kCutEnd = 1;     ///< selectionBox(1), "End offset (sec)"
inline constexpr int kCutLength = 2;  ///< selectionBox(2), "Total Selection (sec)"

/// The number in a box: leading blanks skipped, the longest leading number with "." as the
/// decimal point, otherwise 0 (the lenient reading of every typed number).
double cutTextValue(std::string_view text);

/// The selection the boxes hold: start, end and length each read with cutTextValue(); not
/// being dragged.
Selection selectionOf(const CutTexts& texts);

/// Runs the rules for box `box` (0..2) whose text has just changed, for example because the
/// user typed into it: box 2 sets box 1, boxes 0 and 1 set box 2, each new text again a
/// change, until a text stays as it was. A non-finite result (a typed number beyond the range
/// of a double) throws std::overflow_error with the texts set so far kept; so does a cascade
/// that does not settle within a few dozen steps. Other box numbers do nothing.
void cutTextChanged(CutTexts& texts, int box);

/// The user typed into box `box`: the rules run as in cutTextChanged(), except that the box
/// typed in keeps its text where the rules would only write the same number back ("1." stays
/// while "1.5" is being typed; the literal rules would make it "1").
void cutTextTyped(CutTexts& texts, int box);

/// Sets box `box` to `text`; when that changes the box, the rules run as for a typed change.
/// Setting a box to the text it holds changes nothing.
void setCutText(CutTexts& texts, int box, std::string text);

}  // namespace kalvo
