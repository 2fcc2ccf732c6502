/*
 * Provides the tool bar on which processing steps and a filter are chosen, and translates between
 * its controls and a ProcessingOptions value. Each control reports to changed(), which updates
 * what is enabled and emits the complete options, read afresh from the controls. setOptions goes
 * the other way and holds the signal back while it fills the controls in. The filter list and
 * kBands have to stay in step, because the filter is identified by its position.
 */
#include "ui/processing_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace kalvo {

namespace {

// The combo box's entries after "No filter", in this order.
constexpr FilterBand kBands[] = {FilterBand::Lowpass, FilterBand::Highpass, FilterBand::Bandpass,
                                 FilterBand::Bandstop};

// Range and decimals are set ahead of the value, because the spin box limits and rounds whatever
// value it is given.
QDoubleSpinBox* frequencyBox(double value, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0.001, 100000.0);
    box->setDecimals(3);
    box->setSuffix(" Hz");
    box->setValue(value);
    // A typed number counts once it is entered, not at every key.
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

ProcessingPanel::ProcessingPanel(QWidget* parent) : QToolBar("Processing", parent) {
    setObjectName("processingBar");
    addWidget(new QLabel(" Processing: ", this));
    m_demean = new QCheckBox("Remove mean", this);
    m_detrend = new QCheckBox("Remove trend", this);
    m_taper = new QCheckBox("Taper", this);
    m_taperFraction = new QDoubleSpinBox(this);
    // Half the trace at each end is the most that fits: at 0.5 the two tapers meet in the middle.
    m_taperFraction->setRange(0.0, 0.5);
    m_taperFraction->setSingleStep(0.01);
    m_taperFraction->setDecimals(3);
    m_taperFraction->setValue(0.05);
    m_taperFraction->setKeyboardTracking(false);
    m_taperFraction->setToolTip("Fraction of the trace tapered at each end (Hann)");
    m_filter = new QComboBox(this);
    // Entry 0 means no filter and entry k stands for kBands[k - 1], so a new entry needs its band
    // at the matching place, and the index limits in options(), setOptions() and showEnabled()
    // need adjusting.
    m_filter->addItems({"No filter", "Low-pass", "High-pass", "Band-pass", "Band-stop"});
    m_filter->setToolTip("Butterworth filter");
    m_low = frequencyBox(1.0, this);
    m_high = frequencyBox(10.0, this);
    m_low->setToolTip("Corner frequency (the low corner of a band)");
    m_high->setToolTip("High corner of the band");
    m_corners = new QSpinBox(this);
    m_corners->setRange(1, 10);
    m_corners->setValue(4);
    m_corners->setPrefix("corners ");
    m_corners->setKeyboardTracking(false);
    m_zeroPhase = new QCheckBox("Zero-phase", this);
    m_zeroPhase->setChecked(true);
    m_zeroPhase->setToolTip("Filter forward and backward; unchecked: causal, forward only");
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_demean, m_detrend, m_taper, m_taperFraction, m_filter,
                                         m_low, m_high, m_corners, m_zeroPhase})
        addWidget(w);

    // The connections are made after the starting values are set, so building the bar emits no
    // optionsChanged. For the same reason showEnabled() has to be called once by hand at the end.
    for (QCheckBox* box : {m_demean, m_detrend, m_taper, m_zeroPhase})
        connect(box, &QCheckBox::toggled, this, &ProcessingPanel::changed);
    for (QDoubleSpinBox* box : {m_taperFraction, m_low, m_high})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ProcessingPanel::changed);
    connect(m_corners, &QSpinBox::valueChanged, this, &ProcessingPanel::changed);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &ProcessingPanel::changed);
    showEnabled();
}

ProcessingOptions ProcessingPanel::options() const {
    ProcessingOptions o;
    o.demean = m_demean->isChecked();
    o.detrend = m_detrend->isChecked();
    // An unchecked taper leaves the option unset, which is different from a taper of fraction 0.
    if (m_taper->isChecked())
        o.taper = m_taperFraction->value();
    const int index = m_filter->currentIndex();
    // Index 3 gives kBands[2], the band-pass. Index 0, and -1 for no selection, leave the filter
    // unset.
    if (index >= 1 && index <= 4) {
        FilterChoice f;
        f.band = kBands[index - 1];
        f.low = m_low->value();
        // The high corner is copied for each band, also for low-pass and high-pass, where its box
        // is disabled.
        f.high = m_high->value();
        f.corners = m_corners->value();
        f.zeroPhase = m_zeroPhase->isChecked();
        o.filter = f;
    }
    return o;
}

void ProcessingPanel::setOptions(const ProcessingOptions& options) {
    // Each setter below can trigger changed(). Without this flag, listeners would receive a series
    // of half-filled options mixing old and new values.
    m_showing = true;
    m_demean->setChecked(options.demean);
    m_detrend->setChecked(options.detrend);
    m_taper->setChecked(options.taper.has_value());
    // Without a taper the fraction box keeps its number, so checking Taper again brings back the
    // last one.
    if (options.taper)
        m_taperFraction->setValue(*options.taper);
    // Stays 0, no filter, when the options hold none or when the band is not found in kBands. The
    // corner boxes keep their numbers if there is no filter.
    int index = 0;
    if (options.filter) {
        const FilterChoice& f = *options.filter;
        for (int k = 0; k < 4; ++k)
            if (kBands[k] == f.band)
                index = k + 1;
        m_low->setValue(f.low);
        // A low-pass or high-pass does not use the high corner, so the number already in that box
        // is kept for the next band filter.
        if (f.band == FilterBand::Bandpass || f.band == FilterBand::Bandstop)
            m_high->setValue(f.high);
        m_corners->setValue(f.corners);
        m_zeroPhase->setChecked(f.zeroPhase);
    }
    m_filter->setCurrentIndex(index);
    m_showing = false;
    showEnabled();
}

void ProcessingPanel::changed() {
    // Runs even while setOptions is filling in the controls; just the signal is held back then.
    showEnabled();
    if (!m_showing)
        emit optionsChanged(options());
}

void ProcessingPanel::showEnabled() {
    const int index = m_filter->currentIndex();
    m_taperFraction->setEnabled(m_taper->isChecked());
    m_low->setEnabled(index >= 1);
    // Indices 3 and 4 are the band filters, which alone need a second corner; any filter uses the
    // low box, the corner count and the phase choice.
    m_high->setEnabled(index >= 3);
    m_corners->setEnabled(index >= 1);
    m_zeroPhase->setEnabled(index >= 1);
}

}  // namespace kalvo
