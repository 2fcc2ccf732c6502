#pragma once

#include <QObject>
#include <QString>

#include "tools/pick_editing.h"

class QAction;
class QKeyEvent;

namespace kalvo {

class MainWindow;

/// Picking in the window: P, S and 1..9 with the pointer over a trace set a, t0 and t1..t9 at
/// the sample nearest the pointer, Delete removes the marker within 5 pixels of it, Ctrl+Z
/// undoes the last change, again and again. Each change is saved to the file at once (or kept
/// in memory, drawn dashed, where the file may not be rewritten) and said in the status bar,
/// as is the marker under the pointer. File > "Save Picks As..." writes every pick as CSV.
class PickController : public QObject {
    Q_OBJECT
  public:
    explicit PickController(MainWindow& window);

    /// What a key on a trace picture does with the trace under the pointer; false for a key
    /// that is not one of the pick keys.
    bool handleKey(const QKeyEvent& key);
    /// Writes the picks of every loaded trace into `path` as CSV; false (and one log line
    /// "SavePicksAs ") when it cannot.
    bool savePicksAs(const QString& path);

    QAction* savePicksAction() const { return m_saveAs; }
    /// The last status message of a pick change.
    const QString& lastMessage() const { return m_result; }

  private:
    /// The text of the marker within reach of the pointer at `x` over row `row`, or empty.
    QString markerTextAt(int row, double x) const;
    void pointerLeft(int row);
    /// Shows the header of row `row`'s trace in the header grid again when it is the current
    /// trace and the grid holds no typing not yet saved.
    void showInHeaderGrid(int row);
    void show(const PickOutcome& outcome, int row);
    void chooseCsvFile();

    MainWindow& m_window;
    PickEditor m_editor;
    QAction* m_saveAs = nullptr;
    int m_pointerRow = -1;
    double m_pointerX = 0.0;
    QString m_result;
};

}  // namespace kalvo
