#pragma once

#include <array>

#include "controls/frame_3d.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kalvo {

/// The tool strip above the traces: the visible-plots count, the two reset buttons,
/// the six zoom and shift buttons, "Zoom All", the status text and the small logo. The strip
/// only holds the controls; what they do is connected by their owners.
class ToolStrip : public Frame3D {
    Q_OBJECT
  public:
    explicit ToolStrip(QWidget* parent = nullptr);

    QLabel* tracesLabel() const { return m_tracesLabel; }
    QLineEdit* visibleTracesBox() const { return m_visibleTracesBox; }
    /// 0 "Reset" (current trace), 1 "Reset All".
    QPushButton* resetButton(int i) const;
    /// 0 zoom in vertically, 1 zoom out vertically, 2 shift left, 3 shift right, 4 zoom in
    /// horizontally, 5 zoom out horizontally.
    QToolButton* zoomButton(int i) const;
    QCheckBox* zoomAllBox() const { return m_zoomAllBox; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* logoImage() const { return m_logoImage; }

    /// Height of the strip as designed, in pixels.
    static int designHeight();

  private:
    QLabel* m_tracesLabel = nullptr;
    QLineEdit* m_visibleTracesBox = nullptr;
    std::array<QPushButton*, 2> m_resetButtons{};
    std::array<QToolButton*, 6> m_zoomButtons{};
    QCheckBox* m_zoomAllBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_logoImage = nullptr;
};

}  // namespace kalvo
