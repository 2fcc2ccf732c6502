#pragma once

#include <QStatusBar>
#include <QString>
#include <cstdint>

#include "browse/view_options.h"

class QLabel;

namespace kalvo {

/// The status bar along the bottom of the window. On its left the message of what was done
/// last (a tool's outputs, the problems of a load), kept until the next one; on its right what
/// lies under the pointer: the time and amplitude over a trace, or a marker's text.
class StatusLine : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);

    /// What lies under the pointer, shown until the pointer moves on (empty: nothing).
    void showPointerInfo(const QString& text);
    QString pointerInfo() const;
    /// The message of what was done last, kept until the next.
    void showResult(const QString& text);
    QString result() const { return currentMessage(); }

  private:
    QLabel* m_pointer = nullptr;
};

/// What the status bar says of a point of a trace: its channel, the time (seconds after the
/// reference time, or the UTC date and time, as the axis is labelled) and the amplitude
/// ("KV.KLV1..HHZ  2024-04-09 10:03:32.346  amplitude 1234.5").
QString pointerText(const QString& channel, TimeAxisMode axis, int64_t referenceSeconds,
                    double seconds, double amplitude);

}  // namespace kalvo
