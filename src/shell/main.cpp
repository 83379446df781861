#include "core/ProgramPaths.h"
#include "shell/AccessibleProperties.h"
#include "shell/Application.h"

#include <QApplication>
#include <QStandardPaths>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    answerAccessiblePropertyRequests();
    // libmpv refuses to start under a numeric locale other than C.
    std::setlocale(LC_NUMERIC, "C");
    // The user's data folder is named after the program: ~/.local/share/songtao.
    QCoreApplication::setApplicationName(QStringLiteral("songtao"));
    // The menu entry's name, which desktops match the window and its icon to.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.songtao.Songtao"));
    setProgramDir(QCoreApplication::applicationDirPath().toStdString());
    // A program folder the user cannot write (an install into /usr) leaves the user's
    // files to the user's data folder.
    setUserFilesDir(chooseUserFilesDir(
        programDir(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()));

    Application songtao;
    if (!songtao.start())
        return songtao.endStatus();
    QApplication::exec();
    songtao.ReleaseGlobals();
    // Every end of a program that has started has status 0.
    return 0;
}
