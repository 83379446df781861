#include "core/ProgramPaths.h"
#include "shell/Application.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // libmpv refuses to start under a numeric locale other than C.
    std::setlocale(LC_NUMERIC, "C");
    setProgramDir(QCoreApplication::applicationDirPath().toStdString());

    Application songtao;
    if (!songtao.start())
        return 0;
    QApplication::exec();
    songtao.ReleaseGlobals();
    // Every end of the program has status 0.
    return 0;
}
