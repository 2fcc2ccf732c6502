#pragma once

// The main() of the benchmark programs of the window and the drawing: widgets and fonts need an
// application, on the offscreen platform (no display is needed).

#include <benchmark/benchmark.h>
#include <QApplication>

#include <cstdlib>
#include <functional>

namespace kalvo::bench {

/// Runs the benchmarks named on the command line inside a QApplication; `beforeExit` releases
/// what the benchmarks kept (widgets) while the application still exists.
inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}

}  // namespace kalvo::bench
