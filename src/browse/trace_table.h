#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sample_array.h"
#include "signal/calendar.h"

namespace kalvo {

/// An array indexed 1..size(), like every per-trace array of the trace table. Access outside
/// the bounds throws std::out_of_range, which the calling operation logs.
template <class T>
class OneBasedArray {
  public:
    int32_t size() const { return static_cast<int32_t>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    T& operator()(int32_t i) { return m_items.at(checked(i)); }
    const T& operator()(int32_t i) const { return m_items.at(checked(i)); }
    /// Discards every element and makes `count` fresh ones (numbers 0, texts empty, ...).
    void redim(int32_t count) {
        m_items.clear();
        m_items.resize(static_cast<size_t>(count < 0 ? 0 : count));
    }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

  private:
    // A deque rather than a vector: std::vector<bool> hands out no bool&, and TraceZoomed is
    // an array of Booleans written by element.
    size_t checked(int32_t i) const {
        if (i < 1 || i > size())
            throw std::out_of_range("trace index " + std::to_string(i));
        return static_cast<size_t>(i - 1);
    }
    std::deque<T> m_items;
};

/// The two sample arrays of a loaded trace. `Display` is always a copy of `Original`; they share
/// one buffer until a change detaches one.
struct TraceWaveRecord {
    SampleArray Original;
    SampleArray Display;
};

/// Selection or zoom window in whole seconds on the trace's time axis; (0, 0) means none.
struct TraceWindowRecord {
    int32_t WinStart = 0;
    int32_t WinEnd = 0;
};

/// A colour as 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb rgb(int r, int g, int b) {
    return (static_cast<Rgb>(r) << 16) | (static_cast<Rgb>(g) << 8) | static_cast<Rgb>(b);
}

/// State of detected-file row k on the "Files" page (ChkFiles, LblSTN, LblPath).
struct FileRowState {
    bool checked = false;     ///< ChkFiles(k): takes part in the batch tools
    std::string caption;      ///< ChkFiles(k) caption ("STN" + k for created rows)
    std::string stationText;  ///< LblSTN(k): 4 characters of station, blank, 3 of component
    std::string path;         ///< LblPath(k): full path of the file
    bool visible = false;
    Rgb background = rgb(244, 244, 244);
};

/// The selection band wavSel(k) of a trace row, in seconds on the common time axis (the x
/// units of the row's picture). It spans the picture's whole height and is shown only while
/// the right button is dragged.
struct SelectionBand {
    bool visible = false;
    double left = 0.0;
    double width = 0.0;
    friend bool operator==(const SelectionBand&, const SelectionBand&) = default;
};

/// State of trace row k in the trace viewport (ChkSTN, Pic, wavSel).
struct TraceRowState {
    bool checked = false;   ///< ChkSTN(k)
    bool emphasis = false;  ///< bold caption; on exactly while checked
    std::string caption;    ///< the LblSTN text once loaded, "STN" + k before
    bool visible = false;
    Rgb background = rgb(244, 244, 244);
    SelectionBand selection;  ///< wavSel(k)
};

}  // namespace kalvo
