#include "ui/trace_rows.h"

#include "controls/scroll_viewport.h"

namespace kalvo {

// Placeholder until the rows are built: keeps the window compiling.
struct TraceRows::Private {};

TraceRows::TraceRows(Session&, ScrollViewport&, QObject* parent)
    : QObject(parent), d(new Private) {}
TraceRows::~TraceRows() { delete d; }
int TraceRows::rowCount() const { return 0; }
TraceSurface* TraceRows::Pic(int) const { return nullptr; }
ToggleButton* TraceRows::ChkSTN(int) const { return nullptr; }
QWidget* TraceRows::wavSel(int) const { return nullptr; }
void TraceRows::removeRows() {}
void TraceRows::show() {}
void TraceRows::resizeFirstRow() {}

}  // namespace kalvo
