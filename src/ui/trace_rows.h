#pragma once

#include <QObject>

#include "browse/session.h"

namespace kalvo {

class ScrollViewport;
class TraceSurface;
class ToggleButton;

/// The trace rows of TraceViewport (ChkSTN(k), Pic(k), wavSel(k)). Row 0 is created with the
/// window and never destroyed; rows 1 and up are created by the load and removed by UnloadPlots.
class TraceRows : public QObject {
    Q_OBJECT
public:
    TraceRows(Session& session, ScrollViewport& traceViewport, QObject* parent = nullptr);
    ~TraceRows() override;

    int rowCount() const;
    TraceSurface* Pic(int k) const;
    ToggleButton* ChkSTN(int k) const;
    QWidget* wavSel(int k) const;

    /// Hides row 0 and removes rows 1 and up.
    void removeRows();
    /// Shows Session.TraceRows (checked states, emphasis, captions, backgrounds).
    void show();
    /// Main window resized: only row 0 follows the viewport's width.
    void resizeFirstRow();

signals:
    /// A mouse button was released over ChkSTN(k) (after a click toggled it).
    void chkStnReleased(int k);
    /// Pic(k) received the input focus.
    void picFocused(int k);

private:
    struct Private;
    Private* d;
};

}  // namespace kalvo
