/*
 * Fills the windows of the Help menu with text. showHelp and showKeysAndMouse put their unchanging
 * content in once, when the window is created, while showErrorLog reads the log again at every
 * call. All three go through show(), which creates a window on first use, stores it in the member
 * it was given and brings it to the front. A log that cannot be read is shown like an empty one,
 * so opening the log window does not fail because of the log file.
 */
#include "ui/help_windows.h"

#include <QWidget>
#include <algorithm>
#include <span>

#include "log/error_log.h"
#include "sac/file_layer.h"
#include "ui/readme_text.h"
#include "ui/text_window.h"

namespace kalvo {

namespace {

/// The error log window shows at most this much of the log's end.
constexpr int64_t kLogShown = 1 << 20;

// Stores the log's path in note before the file is opened, so the caller has a path to show even
// when the read fails. A std::exception from opening or reading gives an empty string, which
// showErrorLog treats as an empty log.
QString logTail(QString& note) {
    const std::string path = errorLogPath().string();
    note = QString::fromStdString(path);
    try {
        BinaryFile log = BinaryFile::openRead(path);
        const int64_t size = log.size();
        // from counts the bytes to skip. A log of 1,500,000 bytes gives 1,500,000 - 1,048,576 =
        // 451,424, and a log shorter than the limit gives 0 instead of a negative number.
        const int64_t from = std::max<int64_t>(0, size - kLogShown);
        std::string bytes(static_cast<std::size_t>(size - from), '\0');
        // File positions count from 1 here, so skipping from bytes means starting at from + 1.
        const std::size_t got =
            log.readUpTo(from + 1, std::as_writable_bytes(std::span(bytes.data(), bytes.size())));
        // The read may deliver fewer bytes than asked for; cutting the buffer to that count keeps
        // its zero filling out of the text.
        bytes.resize(got);
        QString text = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // Turns CR LF line ends into plain LF.
        text.remove(QLatin1Char('\r'));
        return text;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid. showKeysAndMouse writes its table rows in this order.
const std::vector<KeyOrMouseAction>& keysAndMouse() {
    static const std::vector<KeyOrMouseAction> actions = {
        {"Window", "Ctrl+O", "open a folder (File > Open Folder...)"},
        {"Window", "drop a folder or a file", "open that folder (a file: its folder)"},
        {"Window", "Ctrl+Q", "end the program (File > Exit)"},
        {"Window", "F1", "this program's help (Help > Help)"},
        {"Browse page", "Enter in the path field", "open the folder typed"},
        {"Browse page", "double-click or Enter on a folder", "open it"},
        {"Trace", "wheel forward / back",
         "zoom in / out horizontally about the time under the pointer"},
        {"Trace", "Shift + wheel (or a sideways wheel)", "shift to earlier / later times"},
        {"Trace", "Ctrl + wheel forward / back", "zoom in / out vertically"},
        {"Trace", "right button held and dragged", "select a time range (Cut and Save)"},
        {"Trace", "click", "make it the current trace (its header on the Header page)"},
        {"Trace", "pointer over it", "time and amplitude in the status bar"},
        {"Focused trace", "Up / Down", "zoom in / out horizontally"},
        {"Focused trace", "Left / Right", "shift to earlier / later times"},
        {"Focused trace", "+ (or =) / -", "zoom in / out vertically"},
        {"Focused trace", "Home / Ctrl+Home", "reset the trace / all traces"},
        {"Trace under the pointer", "P / S", "pick P (header a) / S (t0) at the pointer's time"},
        {"Trace under the pointer", "1 .. 9", "pick T1 .. T9 (t1 .. t9)"},
        {"Trace under the pointer", "Delete", "remove the marker under the pointer"},
        {"Trace under the pointer", "Ctrl+Z", "undo the last change of the picks"},
        {"Marker", "pointer over it", "its field, label and time in the status bar"},
        {"Station button", "click", "check or uncheck the trace for the tools"},
        {"Files page, header grid, trace column", "wheel", "scroll"},
        {"Files page, header grid, trace column", "PageUp / PageDown", "scroll by a page"},
        {"Scroll bars", "arrows / the bar beside the thumb", "scroll by a row / a page"},
    };
    return actions;
}

QString readmeText() {
    return QString::fromUtf8(kReadmeText);
}

HelpWindows::HelpWindows(QWidget& owner) : QObject(&owner), m_owner(owner) {}

// Takes the member pointer by reference, so a window created here is remembered for the next call.
// The title is used just at creation. The owner widget is the Qt parent and deletes the window.
TextWindow* HelpWindows::show(TextWindow*& window, const QString& title) {
    if (!window)
        window = new TextWindow(title, &m_owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HelpWindows::showHelp() {
    // Has to be read before show(), which leaves m_help set; afterwards a new window could not be
    // told from an old one.
    const bool fresh = m_help == nullptr;
    TextWindow* window = show(m_help, QStringLiteral("Kalvo Help"));
    if (fresh)
        window->setMarkdown(readmeText());
}

void HelpWindows::showKeysAndMouse() {
    const bool fresh = m_keys == nullptr;
    TextWindow* window = show(m_keys, QStringLiteral("Kalvo Keys and Mouse"));
    if (!fresh)
        return;
    QString html = QStringLiteral(
        "<table cellpadding=\"4\"><tr><th align=\"left\">Where</th>"
        "<th align=\"left\">Key or mouse</th>"
        "<th align=\"left\">What it does</th></tr>");
    for (const KeyOrMouseAction& a : keysAndMouse()) {
        // The texts contain characters such as '>' and are escaped so that they are not read as
        // markup. The three-argument arg() replaces all the places in one pass, so a '%' sign
        // inside a text is not taken for a place marker.
        html += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td><td>%3</td></tr>")
                    .arg(QString(a.where).toHtmlEscaped(), QString(a.how).toHtmlEscaped(),
                         QString(a.what).toHtmlEscaped());
    }
    window->setHtml(html + QStringLiteral("</table>"));
}

void HelpWindows::showErrorLog() {
    QString path;
    const QString text = logTail(path);
    TextWindow* window = show(m_log, QStringLiteral("Kalvo Error Log: ") + path);
    // show() ignores the title for an existing window, so it is set again here together with the
    // fresh text.
    window->setWindowTitle(QStringLiteral("Kalvo Error Log: ") + path);
    window->setPlainText(text.isEmpty() ? QStringLiteral("The error log %1 is empty: nothing "
                                                         "has gone wrong so far.")
                                              .arg(path)
                                        : text);
}

}  // namespace kalvo
