// The listening line: the dialog's three ways out, the settings page's boxes, and
// data.ini keeping its other entries.
#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "shell/LineDialog.h"
#include "shell/SettingsPage.h"
#include "support/RecordingDesktop.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Drives the line dialog and the settings page against a data.ini in a temporary folder, which
// SetUp makes the program folder before a test builds either of them. A choice is checked in two
// places: the stored value, t190 for Telecom or t5 for Netcom, and the line held in the shared
// state. Tests that need a stored value write it before they build the page, because the page
// already reads it while being built.
class Line : public ::testing::Test {
protected:
    void SetUp() override { setProgramDir(m_dir.path().toStdString()); }

    std::string dataIni() const { return m_dir.filePath("data.ini").toStdString(); }
    // Section and key are turned into GBK bytes here and in store alike; with different bytes one
    // would miss the entry the other wrote.
    std::string storedLine() const { return readIniValue(dataIni(), gbkFromUtf8("选择线路"), gbkFromUtf8("收听线路")); }
    // Writes the file only and leaves the shared state alone, so it can stand for a change made
    // elsewhere.
    void store(const char* value) { writeIniValue(dataIni(), gbkFromUtf8("选择线路"), gbkFromUtf8("收听线路"), value); }

    QTemporaryDir m_dir;
    SharedState state;
    RecordingDesktop desktop;
};

} // namespace

TEST_F(Line, ClosingTheDialogChoosesTelecom)
{
    // Starts on Netcom, so that Telecom afterwards can only come from closing the dialog.
    state.listeningLine = ListeningLine::Netcom;
    LineDialog dialog(state);
    dialog.show();
    dialog.close();
    EXPECT_EQ(storedLine(), "t190");
    EXPECT_EQ(state.listeningLine, ListeningLine::Telecom);
}

TEST_F(Line, TheNetcomButtonStoresT5AndKeepsTheRestOfTheFile)
{
    // An entry in another section, which must still be there once the line has been stored.
    writeIniValue(dataIni(), "other", "key", "value");
    LineDialog dialog(state);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮2")), Qt::LeftButton);
    EXPECT_EQ(storedLine(), "t5");
    EXPECT_EQ(state.listeningLine, ListeningLine::Netcom);
    EXPECT_EQ(readIniValue(dataIni(), "other", "key"), "value");
    // A button's choice is not overwritten by the dialog closing afterwards.
    EXPECT_FALSE(dialog.isVisible());
    // If this close followed the rule for a dialog left without a choice, t5 would turn into t190.
    dialog.close();
    EXPECT_EQ(storedLine(), "t5");
}

TEST_F(Line, SettingsBoxesLeaveOnlyTheLastChoiceTicked)
{
    SettingsPage page(state, desktop, nullptr);
    page.show();
    page.tabs()->setCurrentIndex(1);
    QTest::mouseClick(page.netcomBox(), Qt::LeftButton);
    EXPECT_EQ(storedLine(), "t5");
    QTest::mouseClick(page.telecomBox(), Qt::LeftButton);
    EXPECT_TRUE(page.telecomBox()->isChecked());
    EXPECT_FALSE(page.netcomBox()->isChecked());
    EXPECT_EQ(storedLine(), "t190");
    EXPECT_EQ(state.listeningLine, ListeningLine::Telecom);
    // Clicking the ticked box keeps it ticked.
    QTest::mouseClick(page.telecomBox(), Qt::LeftButton);
    // A Qt check box unticks itself when clicked while ticked, so the page has to put the tick
    // back.
    EXPECT_TRUE(page.telecomBox()->isChecked());
}

TEST_F(Line, SaveShowsItsMessageAndWritesNothing)
{
    SettingsPage page(state, desktop, nullptr);
    page.show();
    QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("保存成功") });
    // The temporary folder starts out empty, so this shows that neither building the page nor
    // saving creates the file.
    EXPECT_FALSE(std::filesystem::exists(dataIni()));
}

TEST_F(Line, TheNetworkTabOnlyTicksTheStoredBox)
{
    store("t190");
    SettingsPage page(state, desktop, nullptr);
    EXPECT_TRUE(page.telecomBox()->isChecked());
    EXPECT_FALSE(page.netcomBox()->isChecked());
    // The line changed elsewhere (the player's line dialog): returning to the tab ticks it too.
    store("t5");
    // The tab widget reports a change only when the index differs, so the test leaves the tab
    // before it returns to it.
    page.tabs()->setCurrentIndex(2);
    page.tabs()->setCurrentIndex(1);
    // Returning ticks the box of the stored line and clears no other, so the tick from t190 stays
    // beside the new one from t5.
    EXPECT_TRUE(page.telecomBox()->isChecked());
    EXPECT_TRUE(page.netcomBox()->isChecked());
}

TEST_F(Line, AnUnknownStoredValueTicksNothing)
{
    // The value matches neither t190 nor t5, and the page must not fall back to one of them.
    store("t7");
    SettingsPage page(state, desktop, nullptr);
    EXPECT_FALSE(page.telecomBox()->isChecked());
    EXPECT_FALSE(page.netcomBox()->isChecked());
}
