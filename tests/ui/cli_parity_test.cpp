// Each tool run once through its panel in the window and once through its subcommand, on two
// copies of one folder: the two folders must end byte for byte the same.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "controls/tab_strip.h"
#include "sac/sac_header.h"
#include "support/kalvo_run.h"
#include "synth/synth.h"
#include "ui/file_rows.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/processing_control.h"
#include "ui/processing_panel.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::settle;
using testing::TempDir;
using testing::WindowTest;

// One action described twice, as command lines and as user input. Both sides must use the same
// values, because the test compares the resulting files byte for byte.
struct ParityCase {
    const char* name;
    /// The subcommands run one after the other; "@" in a word stands for the folder.
    std::vector<std::vector<std::string>> commands;
    /// What the user does in the window once the folder is open (nothing: browsing only).
    std::function<void(MainWindow&)> inWindow;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages; without
// it the struct would be dumped as raw bytes.
void PrintTo(const ParityCase& c, std::ostream* out) {
    *out << c.name;
}

// The assertion returns from this helper only. The caller goes on after a failed click, although
// the test is already marked as failed. A button on a hidden page fails here, so the right tab
// must be selected first.
void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

// Clicks `button` and answers "Yes" to the question it asks.
void clickAndConfirm(QAbstractButton* button) {
    // The timer must run before the click, because a modal box with its own event loop holds
    // click() until it is answered. Ticks that find no message box do nothing, and the timer stops
    // when it leaves scope.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    answer.start(10);
    click(button);
}

// Switches to the Utils page and lets the events run before act, since click() demands visible
// buttons.
void onUtilsPage(MainWindow& window, const std::function<void(UtilsPage&)>& act) {
    window.leftTabs()->setSelectedTab(4);
    settle();
    act(*window.utilsPage());
}

// Unchecks on the Files page every file whose station is not `station`.
void keepOnlyStation(MainWindow& window, const std::string& station) {
    window.leftTabs()->setSelectedTab(2);
    settle();
    // The station text is padded with blanks, so "KLV3" is compared as a prefix; a station "KLV30"
    // would match as well. A click toggles the box, so this relies on the files being checked
    // beforehand.
    const BrowseState& s = window.browseState();
    for (int32_t i = 0; i < s.traceCount(); ++i)
        if (s.traceAt(i).sac.kstnm.str().rfind(station, 0) != 0)
            click(window.fileRows()->fileCheck(i));
}

// Types `text` into a line edit as a user would (textEdited fires for each key).
void type(QLineEdit* edit, const std::string& text) {
    // Selecting all makes the first key replace the old content. Setting the text directly would
    // not fire textEdited, and an empty text sends no key and leaves the field as it was.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    settle();
}

// Makes the trace of `row` current by a click on its station label on the Files page.
void selectRow(MainWindow& window, int row) {
    // The station label can only be clicked while the Files page is in front. The final check
    // catches a click that did not change the current trace.
    window.leftTabs()->setSelectedTab(2);
    settle();
    QTest::mouseClick(window.fileRows()->stationLabel(row), Qt::LeftButton);
    settle();
    ASSERT_EQ(window.browseState().currentIndex, row);
}

// Only edits the cell; the file changes when the save button is clicked afterwards.
void typeCell(MainWindow& window, const char* field, const std::string& text) {
    window.leftTabs()->setSelectedTab(3);
    settle();
    type(window.headerGrid()->cellEditor(sacFieldIndex(field)), text);
}

// Chooses in the Processing tool bar as a user would and waits until every trace is processed.
void chooseProcessing(MainWindow& window, bool demean, int filter, double low, double high,
                      int corners, bool zeroPhase) {
    // The check boxes are clicked only if they differ from the wanted state, because a click
    // toggles them.
    ProcessingPanel& panel = *window.processingPanel();
    if (panel.demeanBox()->isChecked() != demean)
        click(panel.demeanBox());
    panel.lowFrequency()->setValue(low);
    panel.highFrequency()->setValue(high);
    panel.corners()->setValue(corners);
    panel.filterChoice()->setCurrentIndex(filter);
    if (panel.zeroPhaseBox()->isChecked() != zeroPhase)
        click(panel.zeroPhaseBox());
    // Waits up to 60 seconds for the processing to finish, so that the tool used next does not
    // start on traces still being processed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.processingControl()->busy(); }, 60000));
    settle();
}

// The normalise case does nothing in the window: opening the folder must by itself change the
// files as the subcommand does. That is also why the header case runs normalise before header. The
// other tool cases compare against their subcommand alone.
const ParityCase kCases[] = {
    {"normalise", {{"normalise", "@"}}, [](MainWindow&) {}},
    {"cut",
     {{"cut", "@", "--from", "120", "--to", "150.5"}},
     [](MainWindow& w) {
         onUtilsPage(w, [](UtilsPage& page) {
             type(page.selectionBox(0), "120");
             type(page.selectionBox(1), "150.5");
             click(page.cutButton());
         });
     }},
    {"cut_overwrite_one_station",
     {{"cut", "@", "--from", "130", "--to", "140", "--overwrite", "--only", "KLV3"}},
     [](MainWindow& w) {
         // Unchecking must come before the Utils page is opened, since it switches to the Files
         // page. It is the counterpart of --only.
         keepOnlyStation(w, "KLV3");
         onUtilsPage(w, [](UtilsPage& page) {
             type(page.selectionBox(0), "130");
             type(page.selectionBox(1), "140");
             click(page.cutOverwriteBox());
             clickAndConfirm(page.cutButton());
         });
     }},
    {"header_save",
     {{"normalise", "@"},
      {"header", "@/KLV3.UD.SAC", "--set", "stla=38.25", "kevnm=AEGEAN M4.1", "nzhour=11"}},
     [](MainWindow& w) {
         // KLV3.UD.SAC is the ninth file by name.
         selectRow(w, 8);
         // The three cells cover a real number, a text with a blank and an integer, and one click
         // saves them together.
         typeCell(w, "stla", "38.25");
         typeCell(w, "kevnm", "AEGEAN M4.1");
         typeCell(w, "nzhour", "11");
         click(w.headerPage()->saveHeaderButton());
     }},
    {"convert_text",
     {{"convert", "@", "--to", "text"}},
     [](MainWindow& w) {
         onUtilsPage(w, [](UtilsPage& page) {
             click(page.convertChoice(1));
             // Option box 2 applies the conversion to all checked files, as the subcommand does
             // for a folder; otherwise only the current trace would be converted.
             click(page.convertOptionBox(2));
             click(page.convertButton());
         });
     }},
    {"convert_big_endian_copies",
     {{"convert", "@", "--to", "big-endian"}},
     [](MainWindow& w) {
         onUtilsPage(w, [](UtilsPage& page) {
             click(page.convertChoice(0));
             click(page.convertOptionBox(2));
             click(page.convertButton());
         });
     }},
    {"convert_big_endian_in_place_one_station",
     {{"convert", "@", "--to", "big-endian", "--overwrite", "--only", "KLV2"}},
     [](MainWindow& w) {
         keepOnlyStation(w, "KLV2");
         onUtilsPage(w, [](UtilsPage& page) {
             click(page.convertChoice(0));
             // Option box 0 is the counterpart of --overwrite; the case above leaves it alone and
             // gets copies.
             click(page.convertOptionBox(0));
             click(page.convertOptionBox(2));
             click(page.convertButton());
         });
     }},
    {"cut_processed",
     {{"cut", "@", "--from", "120", "--to", "150.5", "--demean", "--bandpass", "1", "10"}},
     [](MainWindow& w) {
         // The command names neither corners nor phase, so this case also pins its defaults: they
         // must equal the 4 corners and zero phase chosen here.
         chooseProcessing(w, true, 3, 1.0, 10.0, 4, true);
         onUtilsPage(w, [](UtilsPage& page) {
             type(page.selectionBox(0), "120");
             type(page.selectionBox(1), "150.5");
             click(page.cutProcessedBox());
             click(page.cutButton());
         });
     }},
    {"convert_text_processed",
     {{"convert", "@", "--to", "text", "--highpass", "2", "--corners", "2", "--causal"}},
     [](MainWindow& w) {
         // Filter 2 pairs with --highpass and uses the 2.0; the 10.0 has no counterpart in the
         // command. Passing false for zero phase matches --causal.
         chooseProcessing(w, false, 2, 2.0, 10.0, 2, false);
         onUtilsPage(w, [](UtilsPage& page) {
             click(page.convertChoice(1));
             click(page.convertOptionBox(2));
             click(page.convertProcessedBox());
             click(page.convertButton());
         });
     }},
    {"merge",
     {{"merge", "@"}},
     [](MainWindow& w) { onUtilsPage(w, [](UtilsPage& page) { click(page.mergeButton()); }); }},
    {"merge_all",
     {{"merge", "@", "--all"}},
     [](MainWindow& w) {
         onUtilsPage(w, [](UtilsPage& page) {
             // Counterpart of --all; the case above merges with the box untouched.
             click(page.joinAllBox());
             click(page.mergeButton());
         });
     }},
};

class CliParityTest : public WindowTest, public ::testing::WithParamInterface<ParityCase> {
  protected:
    void SetUp() override {
        // Checked before the base set-up, so a build without the program skips the case without
        // preparing a window.
        if (testing::kalvoProgram().empty() || !fs::exists(testing::kalvoProgram()))
            GTEST_SKIP() << "KALVO_TEST_BINARY_DIR does not name a build with src/kalvo";
        WindowTest::SetUp();
    }
    TempDir viaWindow;
    TempDir viaCommand;
};

TEST_P(CliParityTest, PanelAndSubcommandLeaveTheSameBytes) {
    const ParityCase& c = GetParam();
    // Both folders must start with identical content, or the comparison at the end would say
    // nothing about the tools.
    synth::writeDemoFolder(viaWindow.path().string());
    synth::writeDemoFolder(viaCommand.path().string());

    ASSERT_TRUE(window->openFolder(QString::fromStdString(viaWindow.path().string())));
    settle();
    c.inWindow(*window);
    const std::vector<std::string> windowLog = log.lines();

    int status = 0;
    std::string errors;
    // The command is copied because its words are changed while kCases stays constant. Only the
    // leading "@" is replaced, so "@/KLV3.UD.SAC" becomes the folder's path followed by
    // "/KLV3.UD.SAC".
    for (std::vector<std::string> command : c.commands) {
        for (std::string& word : command)
            if (word.starts_with("@"))
                word.replace(0, 1, viaCommand.path().string());
        const testing::KalvoRun run = testing::runKalvo(command);
        // Keeps the highest status, so a failure in the first of two commands is not hidden by a
        // later success.
        status = std::max(status, run.status);
        errors += run.err;
    }
    // A failure in the window (a log line) is a failure of the command line too.
    EXPECT_EQ(status, windowLog.empty() ? 0 : 1) << errors;
    // Built only to split the collected errors into lines. The number of messages must agree with
    // the window's log; their wording is not compared.
    const testing::KalvoRun all{0, "", errors};
    EXPECT_EQ(all.errLines().size(), windowLog.size()) << errors;

    const auto windowBytes = testing::folderContents(viaWindow.path().string());
    const auto commandBytes = testing::folderContents(viaCommand.path().string());
    // The tool did something: the folders are not the demo folder as written.
    TempDir fresh;
    synth::writeDemoFolder(fresh.path().string());
    // Without this check, two tools that both did nothing would count as equal.
    EXPECT_NE(windowBytes, testing::folderContents(fresh.path().string()));
    // This pass finds files that are missing on the command side or differ. Equality is tested
    // inside EXPECT_TRUE so that a failure prints the file name and not the whole content.
    for (const auto& [name, bytes] : windowBytes) {
        const auto other = commandBytes.find(name);
        if (other == commandBytes.end())
            ADD_FAILURE() << name << " only from the window";
        else
            EXPECT_TRUE(other->second == bytes) << name << " differs";
    }
    // Only extra files of the command line are left to find, since shared names were compared
    // above.
    for (const auto& [name, bytes] : commandBytes)
        EXPECT_TRUE(windowBytes.count(name)) << name << " only from the command line";
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, CliParityTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvo
