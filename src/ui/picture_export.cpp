/*
 * Builds a drawable description of the checked traces and writes it to a picture file, with a
 * dialog that asks for the file name and the size. exportPicture checks the name, has
 * pictureOfTraces copy what is needed from the session, and hands the result to the file writer.
 * The dialog just holds the choices and writes nothing itself. Times in the description are
 * seconds after the session's reference time, so traces with different starts share one axis.
 */
#include "ui/picture_export.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

#include "display/picture_painter.h"
#include "log/error_log.h"
#include "trace/sample_time.h"
#include "trace/trace_record.h"

namespace kalvo {

PictureContent pictureOfTraces(const BrowseState& session, const std::string& processingNote) {
    PictureContent content;
    content.reference = session.referenceTime;
    content.axis = session.options.timeAxis == TimeAxisMode::Utc
                       ? TimeAxisForm::Utc
                       : TimeAxisForm::SecondsAfterReference;
    content.from = 0.0;
    content.to = session.timeAxisEnd;
    const TimePoint reference = TimePoint::fromDateTime(session.referenceTime);
    ErrorLogReport errors;
    for (size_t i = 0; i < session.traces.size(); ++i) {
        if (!session.isRowChecked(static_cast<int32_t>(i)))
            continue;
        const TraceRecord& trace = session.traces[i];
        // A checked trace without samples to draw gets no row at all, not an empty one.
        if (trace.display.size() < 1)
            continue;
        PictureRow row;
        row.label = channelCode(trace.meta);
        try {
            // The start and the markers are both brought to the session's reference, but a
            // marker's seconds count from its own header's zero time. With a header zero 10 s
            // after the reference, a marker at 2.5 s is placed at 12.5 s.
            row.startSeconds = sampleGrid(trace.sac, errors).first.secondsSince(reference);
            const TimePoint headerZero = headerReference(trace.sac, errors);
            for (const TraceMarker& marker : trace.markers) {
                PictureMarker shown;
                shown.label = marker.shownLabel();
                shown.seconds = headerZero.plusSeconds(marker.seconds).secondsSince(reference);
                shown.pick = marker.definition().pick;
                row.markers.push_back(std::move(shown));
            }
        } catch (const std::exception&) {
            // The row is appended at the end of the loop body, so leaving here drops it together
            // with any markers already collected. A failing marker time drops the whole trace in
            // the same way.
            continue;  // a trace without a valid start has a blank row on screen too
        }
        row.delta = trace.sac.delta;
        // Whether these are the processed samples is decided below by comparing buffer addresses,
        // not values. The note therefore appears when display uses the very buffer that processed
        // holds.
        row.samples = trace.display;
        row.pyramid = trace.displayPyramid();
        // The rows that show processed samples name the processing, as on screen.
        if (!trace.processed.empty() &&
            trace.processed.values().data() == trace.display.values().data())
            row.note = processingNote;
        row.gain = trace.view.gain;
        row.frameWholeTrace = true;
        // A zoomed window must also have a positive length. With start and end both 200,
        // row.window stays unset and the row falls back to the common axis.
        const TraceWindowRecord& window = trace.view.window;
        if (trace.view.zoomed && window.end > window.start)
            row.window =
                std::pair{static_cast<double>(window.start), static_cast<double>(window.end)};
        content.rows.push_back(std::move(row));
    }
    return content;
}

PictureExportDialog::PictureExportDialog(QSize windowSize, QWidget* parent)
    : QDialog(parent), m_windowPixels(windowSize) {
    setWindowTitle(QStringLiteral("Export Picture"));
    m_path = new QLineEdit(this);
    m_path->setObjectName("picturePath");
    m_path->setPlaceholderText(QStringLiteral("traces.png, .svg or .pdf"));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export Picture"), m_path->text(),
                                         QStringLiteral("Pictures (*.png *.svg *.pdf)"));
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);

    // The two radio buttons have the dialog as their common parent, which makes Qt treat them as
    // one exclusive group. Giving one of them another parent would let both be checked.
    m_windowSize = new QRadioButton(QStringLiteral("The window's size (%1 x %2)")
                                        .arg(windowSize.width())
                                        .arg(windowSize.height()),
                                    this);
    m_windowSize->setChecked(true);
    m_typedSize = new QRadioButton(QStringLiteral("This size:"), this);
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    // The range has to be set before the values, because a spin box starts with a maximum of 99
    // and would cut a width of 1280 down to it. A window size outside 16 to 20000 is clamped in
    // these boxes, while m_windowPixels keeps the true size.
    for (QSpinBox* box : {m_width, m_height}) {
        box->setRange(16, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    m_width->setValue(windowSize.width());
    m_height->setValue(windowSize.height());
    auto* typedRow = new QHBoxLayout;
    typedRow->addWidget(m_typedSize);
    typedRow->addWidget(m_width);
    typedRow->addWidget(new QLabel(QStringLiteral("x"), this));
    typedRow->addWidget(m_height);
    typedRow->addStretch(1);

    // Save closes the dialog without looking at the path; a wrong file ending is turned down
    // later, in exportPicture.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_windowSize);
    layout->addLayout(typedRow);
    layout->addWidget(buttons);
}

QString PictureExportDialog::path() const {
    return m_path->text();
}

QSize PictureExportDialog::size() const {
    // The typed numbers count when the window's size is not chosen.
    return m_windowSize->isChecked() ? m_windowPixels : QSize(m_width->value(), m_height->value());
}

std::string exportPicture(const BrowseState& session, const std::string& path, QSize size,
                          const std::string& processingNote) {
    // The name is checked first, so a wrong ending fails before any trace is read.
    const std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format)
        throw std::runtime_error(path + ": the name must end in .png, .svg or .pdf");
    const PictureContent content = pictureOfTraces(session, processingNote);
    // This is also reached when traces are checked but each of them was left out for having no
    // samples or no valid start.
    if (content.rows.empty())
        throw std::runtime_error("no checked trace to draw");
    writePictureFile(path, *format, size, content);
    // The count is of rows drawn, not of rows checked: with five checked and one lacking a valid
    // start, the message says 4.
    return "Wrote " + std::to_string(content.rows.size()) + " traces into " + path;
}

}  // namespace kalvo
