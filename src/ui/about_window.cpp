/*
 * Builds the About dialog as a fixed-size window with labels placed by hand in twips, without a
 * layout. The constructor sets the window's flags and size first, then fills a top band with logo,
 * name and version, and below it the institution, author, contact and the error log's path. Each
 * time the dialog is shown, showEvent moves it to the centre of a screen before the base class
 * handles the event.
 */
#include "ui/about_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "log/error_log.h"
#include "ui/artwork.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

/// Height of the error log's line below the designed window, twips.
constexpr double kErrorLogLine = 330;

// Font and palette are changed as copies and set back, so the label keeps its other inherited
// settings. The parent widget owns the label and deletes it.
QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& colour, double points,
                  bool bold, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("aboutWindow");
    setWindowTitle("About Kalvo");
    // A fixed tool window: no minimise or maximise box, no task-bar entry, only the close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Blocks input to the application's other windows even when the dialog is opened with show()
    // instead of exec().
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setSizeGripEnabled(false);
    // The designed 5610 x 1410 twips and one line more: where the error log is.
    setFixedSize(tw(5610), tw(1410 + kErrorLogLine));
    // Has the widget paint its own background from the palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(239, 239, 237));
    setPalette(back);

    // The top band with the logo, the name and the version title.
    auto* band = new QWidget(this);
    // width() is already the final width here, because setFixedSize has resized the window; the
    // band must be placed after it.
    band->setGeometry(0, 0, width(), tw(600));
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, QColor(250, 250, 248));
    band->setPalette(bandPalette);

    auto* logo = new QLabel(band);
    // The pixel ratio is passed along with the logical size so that the logo can be drawn for
    // high-density screens.
    logo->setPixmap(logoPixmap(QSize(tw(450), tw(450)), devicePixelRatioF()));
    logo->setGeometry(twipsRect(90, 75, 450, 450));

    m_name =
        makeLabel(band, "   Kalvo", QColor(64, 0, 0), 20.25, true, twipsRect(450, 0, 2600, 600));
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_version = makeLabel(band, "Seismic Data Viewer v1.0", QColor(64, 64, 64), 8.25, false,
                          twipsRect(2900, 210, 2600, 330));
    m_version->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    m_institution = makeLabel(this, "Kalvo project", QColor(0, 0, 255), 8.25, false,
                              twipsRect(120, 660, 5370, 300));
    m_institution->setAlignment(Qt::AlignCenter);
    m_institution->setWordWrap(true);
    m_author = makeLabel(this, "Kalvo developers", QColor(128, 128, 128), 8.25, false,
                         twipsRect(120, 1000, 2500, 300));
    m_contact = makeLabel(this, "Contact: see README.md", QColor(192, 64, 0), 8.25, false,
                          twipsRect(2500, 1000, 2990, 300));
    m_contact->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts at 1340 twips and is 330 - 60 = 270 high, so it ends at 1610, inside the window's
    // 1740. A change of kErrorLogLine alters both the label and the window.
    m_errorLog = makeLabel(
        this, QStringLiteral("Error log: %1").arg(QString::fromStdString(errorLogPath().string())),
        QColor(64, 64, 64), 8.25, false, twipsRect(120, 1340, 5370, kErrorLogLine - 60));
    m_errorLog->setObjectName("errorLogLabel");
    // Lets the user mark the path with the mouse and copy it.
    m_errorLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLog->setToolTip(QStringLiteral("Help > Show Error Log shows it"));
}

void AboutWindow::centreOnScreen() {
    // Prefers the screen the parent is on, so that with several monitors the dialog opens beside
    // its parent window; the primary screen serves when there is no parent.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame, title bar included, is centred rather than the content, and move() takes the
    // frame's corner as well. The available area leaves out space the desktop reserves, such as a
    // task bar.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void AboutWindow::showEvent(QShowEvent* event) {
    // Runs on every show, so a dialog the user has dragged away is centred again when reopened.
    centreOnScreen();
    QDialog::showEvent(event);
}

}  // namespace kalvo
