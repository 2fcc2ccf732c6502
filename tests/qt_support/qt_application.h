#pragma once

#include <QApplication>

namespace kalvo::testing {

/// The one QApplication of a GUI test program, on the offscreen platform unless the environment
/// names another. It exists from the start of the first test and is deleted after the last one,
/// so that a leak checker sees Qt's font data freed.
QApplication& testApplication();

}  // namespace kalvo::testing
