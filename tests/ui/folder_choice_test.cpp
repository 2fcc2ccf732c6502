/*
 * Opens folders in the real window by call, by mouse and keyboard in the folder list, and through
 * the box of places, and checks when that counts as a folder change. The fixture builds a small
 * temporary tree and hooks into the window, so each change adds its path to `changes`; tests clear
 * that list after the first opening to count only what follows. Attempts that fail must leave the
 * list's path and `changes` as they were. The last two tests need no window: they check how mount
 * points are read from text and how a folder is matched to a place.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/drive_list.h"
#include "ui/folder_list.h"
#include "ui/left_pages.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;
using testing::TempDir;
using testing::WindowTest;

namespace fs = std::filesystem;

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class FolderChoiceTest : public WindowTest {
  protected:
    // The base set-up comes first because the hook is placed on its window. The hidden folder and
    // the plain file are there to be left out of the list.
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"beta", "Alpha", "gamma", ".hidden"})
            fs::create_directory(dir.path() / name);
        std::ofstream(dir.path() / "file.sac") << "x";
        window->setFolderChangeHook([this](const std::string& path) { changes.push_back(path); });
    }

    FolderList& folderList() { return *window->browsePage()->folderList(); }
    DriveList& driveBox() { return *window->browsePage()->driveBox(); }
    // Compares full paths as text and gives -1 for a folder that is not listed, so callers check
    // the row before using it.
    int rowOf(const fs::path& folder) {
        for (int row = 0; row < folderList().count(); ++row)
            if (folderList().folderAt(row) == q(folder))
                return row;
        return -1;
    }

    TempDir dir;
    std::vector<std::string> changes;
};

TEST_F(FolderChoiceTest, OpeningAFolderRaisesTheFolderChange) {
    // The signal and the hook are two separate notices of the same change, so both are checked.
    QSignalSpy spy(window.get(), &MainWindow::folderChosen);
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    EXPECT_EQ(folderList().path(), q(dir.path()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), q(dir.path()));
    EXPECT_EQ(changes, (std::vector<std::string>{dir.path().string()}));

    // The command line's folder is a change even when it is open already.
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    EXPECT_EQ(changes.size(), 2u);
    // Moving the folder list to where it is already is no change.
    ASSERT_TRUE(window->moveFolderList(q(dir.path())));
    // The call succeeds, yet the hook does not run again; only openFolder reports a folder that is
    // already open.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FolderChoiceTest, ListsTheChainAndTheVisibleSubfoldersByName) {
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    const int open = folderList().openRow();
    ASSERT_GE(open, 0);
    EXPECT_EQ(folderList().folderAt(0), "/");
    QStringList below;
    // Rows up to the open one are the chain from "/" downwards; those behind it are its
    // subfolders.
    for (int row = open + 1; row < folderList().count(); ++row)
        below << QDir(folderList().folderAt(row)).dirName();
    EXPECT_EQ(below, (QStringList{"Alpha", "beta", "gamma"}));
}

TEST_F(FolderChoiceTest, DoubleClickOrEnterOnAFolderMakesItCurrent) {
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    changes.clear();
    const int beta = rowOf(dir.path() / "beta");
    ASSERT_GE(beta, 0);
    QListWidgetItem* item = folderList().item(beta);
    // visualItemRect gives viewport coordinates, which is why the clicks go to viewport() and not
    // to the list itself.
    const QPoint at = folderList().visualItemRect(item).center();
    // A widget double-click event follows the press and release of the first click.
    QTest::mouseClick(folderList().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folderList().viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(folderList().path(), q(dir.path() / "beta"));
    // One entry only: the single click that comes before the double click changes nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{(dir.path() / "beta").string()}));

    // Enter on the parent entry goes back up.
    const int parent = rowOf(dir.path());
    // The row is looked up anew, since the list now shows the chain down to beta.
    ASSERT_GE(parent, 0);
    folderList().setCurrentRow(parent);
    QTest::keyClick(&folderList(), Qt::Key_Return);
    EXPECT_EQ(folderList().path(), q(dir.path()));
    EXPECT_EQ(changes.size(), 2u);

    // The open folder itself: no change.
    folderList().setCurrentRow(folderList().openRow());
    // Key_Enter is the keypad's key; Key_Return was used above, so both are covered.
    QTest::keyClick(&folderList(), Qt::Key_Enter);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FolderChoiceTest, AFolderThatCannotBeOpenedChangesNothing) {
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    changes.clear();
    EXPECT_FALSE(window->moveFolderList(q(dir.path() / "missing")));
    // This path exists but is a file, while the one above does not exist at all.
    EXPECT_FALSE(window->openFolder(q(dir.path() / "file.sac")));
    EXPECT_EQ(folderList().path(), q(dir.path()));
    EXPECT_TRUE(changes.empty());
}

TEST_F(FolderChoiceTest, APlaceThatCannotBeOpenedSnapsBackSilently) {
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    changes.clear();
    // findData searches the stored paths, not the shown names, and gives -1 when there is none.
    const int home = driveBox().findData(QDir::homePath());
    ASSERT_GE(driveBox().findData(QStringLiteral("/")), 0);
    ASSERT_GE(home, 0);
    const int before = driveBox().currentIndex();
    driveBox().addItem("gone", q(dir.path() / "gone"));
    const int gone = driveBox().count() - 1;
    driveBox().setCurrentIndex(gone);
    // setCurrentIndex does not emit activated, which stands for a user's choice, so the test emits
    // it by hand.
    emit driveBox().activated(gone);
    EXPECT_EQ(driveBox().currentIndex(), before);
    EXPECT_EQ(folderList().path(), q(dir.path()));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(log.lines().empty());

    // A place that can be opened moves the folder list there.
    driveBox().setCurrentIndex(home);
    emit driveBox().activated(home);
    EXPECT_EQ(folderList().path(), normalFolderPath(QDir::homePath()));
    // If the temporary folder is itself the home folder, the list does not move and no change is
    // due.
    EXPECT_EQ(changes.size(), dir.path().string() == QDir::homePath().toStdString() ? 0u : 1u);
}

TEST_F(FolderChoiceTest, AFailingFolderChangeIsLoggedAndTheWindowGoesOn) {
    window->setFolderChangeHook([](const std::string&) { throw std::runtime_error("boom"); });
    // The hook's exception does not get out of openFolder, which still reports success.
    ASSERT_TRUE(window->openFolder(q(dir.path())));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "FolderChange boom");
}

TEST(VolumeMountPoints, KeepsRealVolumesOnceAndDecodesEscapes) {
    // Each line gives device, mount point and type. /data appears twice but is kept once, and \040
    // is the octal code of a blank. The type alone does not decide: tmpfs is dropped at /dev but
    // kept at /run/user/1000. The last line has too few fields and is passed over.
    const std::string mounts =
        "overlay / overlay rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "tmpfs /dev tmpfs rw 0 0\n"
        "sysfs /sys sysfs ro 0 0\n"
        "cgroup /sys/fs/cgroup cgroup2 ro 0 0\n"
        "/dev/sda1 /data ext4 rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "/dev/sda1 /data ext4 rw 0 0\n"
        "binfmt /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
        "broken line\n";
    EXPECT_EQ(volumeMountPoints(mounts),
              (std::vector<std::string>{"/", "/data", "/media/usb stick", "/run/user/1000"}));
}

TEST(PlaceHolding, TakesTheLongestPlaceThatHoldsTheFolder) {
    const std::vector<std::string> places{"/", "/home/ann", "/data", "/data/big"};
    // The result is an index into `places`. "/", "/data" and "/data/big" all hold this folder, and
    // the longest, at index 3, wins.
    EXPECT_EQ(placeHolding(places, "/data/big/event"), 3);
    // Whole path parts count: "/data/bigger" begins with the text "/data/big" but does not lie in
    // it, so "/data" at index 2 is the answer.
    EXPECT_EQ(placeHolding(places, "/data/bigger"), 2);
    EXPECT_EQ(placeHolding(places, "/home/ann"), 1);
    EXPECT_EQ(placeHolding(places, "/usr"), 0);
    // A relative path lies in no place, not even "/", and gives -1.
    EXPECT_EQ(placeHolding(places, "relative"), -1);
}

}  // namespace
}  // namespace kalvo
