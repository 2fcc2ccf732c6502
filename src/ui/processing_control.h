#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "signal/processing.h"
#include "signal/trace_processing.h"

namespace kalvo {

class MainWindow;
class ProcessingPanel;

/// Applies the choices of the Processing tool bar to every loaded trace: each trace's whole
/// samples are processed on worker threads while the window goes on answering, and each row is
/// drawn again from its processed samples as soon as they are there. A new choice (or a new
/// folder) stops the computation under way and drops what it would still give; no processing
/// shows the raw samples again at once.
class ProcessingControl : public QObject {
    Q_OBJECT
  public:
    ProcessingControl(MainWindow& window, ProcessingPanel& panel);
    /// Stops every computation and waits for its threads.
    ~ProcessingControl() override;

    /// The options chosen now.
    const ProcessingOptions& options() const { return m_options; }
    /// Processes the loaded traces with the options chosen (after a load); nothing without
    /// processing.
    void processLoadedTraces();
    /// Stops the computation under way; what it would still give is dropped.
    void cancel();
    /// True while traces of the last computation are still to come.
    bool busy() const { return m_expected > m_arrived; }

  signals:
    /// Every trace of a computation has been shown.
    void finished();

  private:
    struct Run {
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };

    void choose(const ProcessingOptions& options);
    void showResult(uint64_t generation, std::size_t index, ProcessedTrace&& result);
    void joinFinishedRuns();
    void showStatus(const QString& text);

    MainWindow& m_window;
    ProcessingOptions m_options;
    std::vector<Run> m_runs;
    uint64_t m_generation = 0;
    std::vector<ProcessingInput> m_inputs;  // what the current computation works on
    std::size_t m_expected = 0;
    std::size_t m_arrived = 0;
    std::size_t m_refused = 0;
    std::string m_firstRefusal;
};

}  // namespace kalvo
