#include "ui/file_rows.h"

#include <QCheckBox>
#include <QLabel>

#include "controls/scroll_viewport.h"

namespace kalvo {

// Placeholder until the rows are built: keeps the window compiling.
struct FileRows::Private {};

FileRows::FileRows(Session&, ScrollViewport&, QObject* parent) : QObject(parent), d(new Private) {}
FileRows::~FileRows() { delete d; }
void FileRows::show() {}
QCheckBox* FileRows::ChkFiles(int) const { return nullptr; }
QLabel* FileRows::LblSTN(int) const { return nullptr; }
QLabel* FileRows::LblPath(int) const { return nullptr; }
int FileRows::rowCount() const { return 0; }

}  // namespace kalvo
