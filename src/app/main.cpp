// kalvo-window: the window of the seismic data viewer, which the kalvo program starts for
// everything that is not one of its subcommands. `kalvo [FOLDER]` opens the window (on FOLDER
// when given); `kalvo --snapshot FILE.png [FOLDER] [--size WxH]` renders the window into a PNG
// and exits. Subcommands given to this program directly run here as well, with Qt loaded.

#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/plot_command.h"
#include "display/picture_painter.h"
#include "log/error_log.h"
#include "sac/file_layer.h"
#include "ui/folder_list.h"
#include "ui/main_window.h"
#include "ui/options_menu.h"
#include "ui/view_settings.h"

namespace {

constexpr int kUsageFailure = 2;

int fail(const QString& message) {
    std::fprintf(stderr, "kalvo: %s\n", message.toLocal8Bit().constData());
    return kUsageFailure;
}

std::optional<QSize> parseSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

// The largest picture a snapshot renders: 2^31 - 1 bytes at 4 bytes a pixel. Beyond it the
// picture either cannot be allocated or costs gigabytes (a 30000x20000 window took 4.7 GB);
// it is refused before anything is drawn.
constexpr qint64 kMaxSnapshotBytes = std::numeric_limits<int32_t>::max();

std::optional<QString> sizeRefusal(const QSize& size) {
    const qint64 bytes = qint64{size.width()} * size.height() * 4;
    if (bytes <= kMaxSnapshotBytes)
        return std::nullopt;
    return QStringLiteral(
               "--size %1x%2: too large to render (%3 bytes of picture; at most %4, "
               "for example 23170x23170)")
        .arg(size.width())
        .arg(size.height())
        .arg(bytes)
        .arg(kMaxSnapshotBytes);
}

// Whether a file can be created or replaced at `path` (its folder exists and takes files).
bool canWriteFile(const QString& path) {
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

struct Options {
    QString folder;
    bool snapshot = false;
    QString snapshotFile;
    std::optional<QSize> size;
    // Options for this run, over those the window remembers.
    std::optional<kalvo::TimeAxisMode> timeAxis;
    bool together = false;
    bool readOnly = false;
};

void setNames() {
    QCoreApplication::setApplicationName("kalvo");
    QCoreApplication::setApplicationVersion("1.0.0");
}

// Reads and checks the command line before any window system is touched, so that a refusal
// prints nothing but its own line. Answers --help and --version itself.
std::variant<Options, int> readCommandLine(int argc, char** argv) {
    int coreArgc = argc;
    QCoreApplication core(coreArgc, argv);
    setNames();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kalvo, a viewer and file utility for SAC seismic recordings.\n\n"
                       "kalvo [FOLDER] opens the window; kalvo SUBCOMMAND ... runs a file tool "
                       "without one (a folder named like a subcommand opens as ./NAME).\n\n") +
        QString::fromStdString(kalvo::cli::subcommandOverview()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("FOLDER", "Folder of SAC files to open at start.", "[FOLDER]");
    const QCommandLineOption snapshotOption(
        "snapshot", "Render the window into FILE (PNG) after start-up and exit.", "FILE");
    const QCommandLineOption sizeOption("size",
                                        "Window size of a snapshot, WIDTHxHEIGHT pixels "
                                        "(default: maximised, or 1920x1080 without a display).",
                                        "WxH");
    const QCommandLineOption timeAxisOption(
        "time-axis",
        "Label the time axis with seconds after the reference time (seconds) or with the UTC "
        "date and time (utc), for this run.",
        "utc|seconds");
    const QCommandLineOption togetherOption(
        "together", "Move all traces together: zoom, shift and reset act on every trace.");
    const QCommandLineOption readOnlyOption(
        "read-only", "Never change files while browsing: list and load folders as they are.");
    parser.addOption(snapshotOption);
    parser.addOption(sizeOption);
    parser.addOption(timeAxisOption);
    parser.addOption(togetherOption);
    parser.addOption(readOnlyOption);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + " (see kalvo --help)");
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    // A value given twice would leave one of them unused without a word.
    for (const QCommandLineOption* option : {&snapshotOption, &sizeOption, &timeAxisOption})
        if (parser.values(*option).size() > 1)
            return fail(QStringLiteral("--%1 is given more than once (see kalvo --help)")
                            .arg(option->names().first()));

    Options options;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return fail("too many arguments (one FOLDER at most)");
    options.folder = positional.isEmpty() ? QString() : positional.first();
    if (!options.folder.isEmpty() && !kalvo::canOpenFolder(options.folder))
        return fail(
            QStringLiteral("%1: no such folder, or it cannot be opened").arg(options.folder));
    options.snapshot = parser.isSet(snapshotOption);
    options.snapshotFile = parser.value(snapshotOption);
    if (parser.isSet(sizeOption)) {
        options.size = parseSize(parser.value(sizeOption));
        if (!options.size)
            return fail(QStringLiteral("--size %1: expected WIDTHxHEIGHT, for example 1920x1080")
                            .arg(parser.value(sizeOption)));
        if (const std::optional<QString> refusal = sizeRefusal(*options.size))
            return fail(*refusal);
    }
    if (parser.isSet(timeAxisOption)) {
        options.timeAxis = kalvo::timeAxisNamed(parser.value(timeAxisOption));
        if (!options.timeAxis)
            return fail(QStringLiteral("--time-axis %1: expected utc or seconds")
                            .arg(parser.value(timeAxisOption)));
    }
    // Without a picture to make, a window size needs a window.
    if (options.size && !options.snapshot && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        return fail(
            "--size sets the size of a --snapshot picture, or of the window on a display; "
            "there is neither");
    options.together = parser.isSet(togetherOption);
    options.readOnly = parser.isSet(readOnlyOption);
    if (options.snapshot && !canWriteFile(options.snapshotFile))
        return fail(
            QStringLiteral("%1: cannot write the snapshot there").arg(options.snapshotFile));
    return options;
}

// Qt's own notices (a missing runtime folder, a platform without size hints) go to the error
// log, not to the terminal of a script that draws pictures.
void routeQtNoticesToTheErrorLog() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        kalvo::logError("Qt " + text.toStdString());
    });
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    // A subcommand runs without the window system: nothing of Qt is started for it.
    if (argc >= 2 && kalvo::cli::isSubcommand(argv[1])) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        // Pictures are drawn on the offscreen platform: `kalvo plot` needs no display.
        std::unique_ptr<QGuiApplication> drawing;
        if (std::string_view(argv[1]) == "plot") {
            routeQtNoticesToTheErrorLog();
            qputenv("QT_QPA_PLATFORM", "offscreen");
            drawing = std::make_unique<QGuiApplication>(argc, argv);
            kalvo::cli::setPictureWriter(
                static_cast<kalvo::cli::PictureWriter>(&kalvo::writePictureFile));
        }
        // The regional decimal separator as the window's tools take it (QtCore, no display).
        kalvo::cli::CommandIo io{std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                                 [] { return QLocale::system().decimalPoint().toStdString(); }};
        const int status = kalvo::cli::runSubcommand(arguments, io);
        std::cout.flush();
        return status;
    }
    const std::variant<Options, int> read = readCommandLine(argc, argv);
    if (const int* refused = std::get_if<int>(&read))
        return *refused;
    const Options& options = std::get<Options>(read);

    if (options.snapshot)
        routeQtNoticesToTheErrorLog();
    // A snapshot needs no desktop: without one it renders on the offscreen platform.
    if (options.snapshot && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    // No application display name: Qt would append it to every window title, and the main
    // window's title already begins with "Kalvo".
    setNames();

    kalvo::MainWindow window;
    kalvo::ViewOptions view = window.optionsMenu()->options();
    if (options.timeAxis)
        view.timeAxis = *options.timeAxis;
    view.together = view.together || options.together;
    view.readOnly = view.readOnly || options.readOnly;
    window.setViewOptions(view);
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (options.size) {
        window.resize(*options.size);
        window.show();
    } else if (options.snapshot && offscreen) {
        // The offscreen screen is small; the snapshot shows the window as maximised on a
        // 1920 x 1080 desktop.
        window.resize(1920, 1080);
        window.show();
    } else {
        window.showMaximisedOnScreen();
    }

    const QString folder = options.folder;
    if (!options.snapshot) {
        if (!folder.isEmpty())
            QTimer::singleShot(0, &window, [&window, folder] { window.openFolder(folder); });
        return app.exec();
    }

    settle();
    if (!folder.isEmpty())
        window.openFolder(folder);
    settle();
    const QPixmap picture = window.grab();
    const QImage image = picture.isNull() ? QImage() : picture.toImage();
    if (image.isNull())
        return fail(QStringLiteral("the picture of %1x%2 pixels could not be rendered (not "
                                   "enough memory for it?)")
                        .arg(window.width())
                        .arg(window.height()));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "PNG");
    if (!writer.write(image))
        return fail(QStringLiteral("%1: the picture of %2x%3 pixels could not be written as PNG "
                                   "(%4)")
                        .arg(options.snapshotFile)
                        .arg(image.width())
                        .arg(image.height())
                        .arg(writer.errorString()));
    // Appears under its name only when complete, and never in place of a link, a read-only
    // file or anything but a PNG picture (a SAC file of the folder, say).
    try {
        const QByteArray& bytes = png.data();
        kalvo::writeOutputFile(
            options.snapshotFile.toStdString(), kalvo::OutputKind::Png,
            [&](kalvo::BinaryFile& out) {
                out.writeBytes(1, std::as_bytes(std::span(bytes.constData(),
                                                          static_cast<std::size_t>(bytes.size()))));
            });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kalvo: %s\n", e.what());
        return 1;
    }
    return 0;
}
