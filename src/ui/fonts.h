#pragma once

#include <QFont>

namespace kalvo {

/// A fixed-width font of the given size, whatever fonts the machine has: the generic monospace
/// family with the monospace style hint and fixed pitch, so that font matching picks a face
/// whose characters all advance alike.
QFont fixedWidthFont(qreal pointSize);

}  // namespace kalvo
