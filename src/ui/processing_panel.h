#pragma once

#include <QToolBar>

#include "signal/processing.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace kalvo {

/// The "Processing" tool bar: remove mean, remove trend, a Hann taper, and a Butterworth
/// filter (band, corner frequencies, corners, zero-phase or causal). Every change of a choice
/// (a typed number once it is entered) gives the new options.
class ProcessingPanel : public QToolBar {
    Q_OBJECT
  public:
    explicit ProcessingPanel(QWidget* parent = nullptr);

    /// The options as chosen now.
    ProcessingOptions options() const;
    /// Shows `options` (without raising optionsChanged); the frequencies and corners of a
    /// filter that is not chosen stay as they were.
    void setOptions(const ProcessingOptions& options);

    QCheckBox* demeanBox() const { return m_demean; }
    QCheckBox* detrendBox() const { return m_detrend; }
    QCheckBox* taperBox() const { return m_taper; }
    QDoubleSpinBox* taperFraction() const { return m_taperFraction; }
    /// "No filter", "Low-pass", "High-pass", "Band-pass", "Band-stop".
    QComboBox* filterChoice() const { return m_filter; }
    QDoubleSpinBox* lowFrequency() const { return m_low; }
    QDoubleSpinBox* highFrequency() const { return m_high; }
    QSpinBox* corners() const { return m_corners; }
    QCheckBox* zeroPhaseBox() const { return m_zeroPhase; }

  signals:
    void optionsChanged(const kalvo::ProcessingOptions& options);

  private:
    void changed();
    void showEnabled();

    QCheckBox* m_demean;
    QCheckBox* m_detrend;
    QCheckBox* m_taper;
    QDoubleSpinBox* m_taperFraction;
    QComboBox* m_filter;
    QDoubleSpinBox* m_low;
    QDoubleSpinBox* m_high;
    QSpinBox* m_corners;
    QCheckBox* m_zeroPhase;
    bool m_showing = false;
};

}  // namespace kalvo
