/*
 * Runs the chosen processing on background threads and brings each result back to the window's
 * thread to be shown. A change of options leads to processLoadedTraces, which stops earlier work,
 * takes a list of inputs and starts one run; the run posts its results to showResult through the
 * event queue. The session, the counters and the list of runs are touched on the window's thread
 * alone, and a run shares just two atomic flags with it. A generation number, raised at each
 * cancel, tells current results from outdated ones.
 */
#include "ui/processing_control.h"

#include <QMetaObject>

#include "browse/processing_view.h"
#include "sac/log_prefixes.h"
#include "ui/guarded.h"
#include "ui/main_window.h"
#include "ui/processing_panel.h"
#include "ui/status_line.h"

namespace kalvo {

// Starting from the panel's own options lets choose() recognize a signal that changes nothing.
ProcessingControl::ProcessingControl(MainWindow& window, ProcessingPanel& panel)
    : QObject(&window), m_window(window), m_options(panel.options()) {
    connect(&panel, &ProcessingPanel::optionsChanged, this,
            [this](const ProcessingOptions& options) {
                guarded(kLogProcessTraces, [&] { choose(options); });
            });
}

ProcessingControl::~ProcessingControl() {
    // Every run is told to stop before the first one is waited for, so they wind down at the same
    // time. The join is required because the threads use this object and because destroying a
    // joinable std::thread ends the program.
    for (Run& run : m_runs)
        run.cancel->store(true);
    for (Run& run : m_runs)
        if (run.thread.joinable())
            run.thread.join();
}

void ProcessingControl::choose(const ProcessingOptions& options) {
    if (options == m_options)
        return;
    m_options = options;
    if (m_options.active()) {
        processLoadedTraces();
        return;
    }
    // Stopping comes before the raw samples are shown. A result still in the queue then carries an
    // old generation and cannot replace them.
    cancel();
    showRawTraces(m_window.browseState(), *m_window.browseEvents());
    if (!m_window.browseState().traces.empty())
        showStatus("Processing off: raw samples");
}

void ProcessingControl::cancel() {
    // The flag stops the threads, but results already queued would still arrive; the new
    // generation makes showResult ignore those. Threads that are still running are left to end by
    // themselves, so the window does not wait here.
    ++m_generation;
    for (Run& run : m_runs)
        run.cancel->store(true);
    m_expected = m_arrived = 0;
    m_inputs.clear();
    joinFinishedRuns();
}

void ProcessingControl::processLoadedTraces() {
    // This comes ahead of the checks, so earlier work is stopped even when the new options are
    // inactive or invalid and nothing is started.
    cancel();
    BrowseState& session = m_window.browseState();
    if (!m_options.active() || session.traces.empty())
        return;
    if (const auto problem = checkProcessingOptions(m_options)) {
        showStatus(QString::fromStdString("Processing not applied: " + *problem));
        return;
    }
    m_inputs = processingInputs(session);
    m_expected = m_inputs.size();
    m_arrived = m_refused = 0;
    m_firstRefusal.clear();
    showStatus(QString("Processing %1 traces: %2")
                   .arg(m_expected)
                   .arg(QString::fromStdString(m_options.label())));

    // Traces that are no time series are refused here; the others go to the threads.
    std::vector<ProcessingInput> work;
    // Maps a position in work back to the trace's index. If trace 1 of four is refused, indices is
    // {0, 2, 3} and result 1 of the run belongs to trace 2.
    std::vector<std::size_t> indices;
    for (std::size_t k = 0; k < m_inputs.size(); ++k) {
        const std::string why = whyTraceNotProcessable(session, static_cast<int32_t>(k));
        if (why.empty()) {
            work.push_back(m_inputs[k]);
            indices.push_back(k);
        } else {
            ProcessedTrace refused;
            refused.refusal = why + " cannot be filtered";
            // Refusals take the same path as results, so they count as arrived. When all traces
            // are refused, the last of these calls finishes the computation and no thread is
            // needed.
            showResult(m_generation, k, std::move(refused));
        }
    }
    if (work.empty())
        return;
    Run run;
    // The flags are held by shared pointers because the thread has its own copies, which stay
    // valid when the Run is moved into m_runs or moved within it.
    run.cancel = std::make_shared<std::atomic<bool>>(false);
    run.done = std::make_shared<std::atomic<bool>>(false);
    const uint64_t generation = m_generation;
    run.thread = std::thread([this, generation, options = m_options, work = std::move(work),
                              indices = std::move(indices), cancel = run.cancel, done = run.done] {
        // Called while the run is computing, so it does no more than queue the result for this
        // object's thread. The shared pointer lets the queued call carry the samples without
        // copying them.
        auto deliver = [&](std::size_t i, ProcessedTrace&& result) {
            auto shared = std::make_shared<ProcessedTrace>(std::move(result));
            const std::size_t index = indices[i];
            QMetaObject::invokeMethod(
                this,
                [this, generation, index, shared] {
                    guarded(kLogProcessTraces,
                            [&] { showResult(generation, index, std::move(*shared)); });
                },
                Qt::QueuedConnection);
        };
        try {
            processTraces(work, options, processingThreads(work.size()), cancel.get(), deliver);
        } catch (const std::exception& e) {
            const std::string why = e.what();
            QMetaObject::invokeMethod(
                this, [why] { logError(std::string(kLogProcessTraces) + why); },
                Qt::QueuedConnection);
        }
        // Set last, after success and failure alike, so that a join on a run marked done has next
        // to nothing left to wait for.
        done->store(true);
    });
    m_runs.push_back(std::move(run));
}

void ProcessingControl::showResult(uint64_t generation, std::size_t index,
                                   ProcessedTrace&& result) {
    BrowseState& session = m_window.browseState();
    // Results of a computation that was stopped, or for traces another load has replaced.
    if (generation != m_generation || index >= m_inputs.size() || index >= session.traces.size() ||
        !m_inputs[index].samples.sharesWith(session.traces[index].original))
        return;
    // Counted after the check above, so outdated results cannot bring the total to m_expected too
    // early.
    ++m_arrived;
    if (result.refused()) {
        ++m_refused;
        if (m_firstRefusal.empty())
            m_firstRefusal = session.traces[index].path + ": " + result.refusal;
    }
    showProcessedTrace(session, *m_window.browseEvents(), static_cast<int32_t>(index),
                       std::move(result), m_options);
    const QString label = QString::fromStdString(m_options.label());
    if (m_arrived < m_expected) {
        showStatus(QString("Processing: %1 of %2 traces done (%3)")
                       .arg(m_arrived)
                       .arg(m_expected)
                       .arg(label));
        return;
    }
    // With 10 traces expected and 3 refused, the text says 7 of 10 processed, names the first
    // refusal and adds "and 2 more".
    if (m_refused == 0)
        showStatus(QString("%1 traces processed: %2").arg(m_expected).arg(label));
    else
        showStatus(QString("%1 of %2 traces processed (%3); not processed: %4")
                       .arg(m_expected - m_refused)
                       .arg(m_expected)
                       .arg(label)
                       .arg(QString::fromStdString(m_firstRefusal)) +
                   (m_refused > 1 ? QString(" and %1 more").arg(m_refused - 1) : QString()));
    // The run that sent the last result may not have set its done flag yet. It then stays in the
    // list until a later cancel or the destructor joins it.
    joinFinishedRuns();
    emit finished();
}

void ProcessingControl::joinFinishedRuns() {
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if (it->done->load()) {
            // The join must precede the erase, since a thread may not be destroyed while joinable;
            // erase gives the next element, so the iterator is not advanced here.
            it->thread.join();
            it = m_runs.erase(it);
        } else {
            ++it;
        }
    }
}

void ProcessingControl::showStatus(const QString& text) {
    m_window.statusLine()->showResult(text);
}

}  // namespace kalvo
