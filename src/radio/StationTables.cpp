#include "radio/StationTables.h"

#include "core/Gbk.h"
#include "core/ProgramPaths.h"

#include <QFile>
#include <QString>

#include <mutex>

void initRadioResources()
{
    // The tables live in a static library: nothing would pull their resource object
    // into the program unless it is named here.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(stations); });
}

namespace {

bool readWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace

StationTable loadStationTable(const std::string& fileName)
{
    initRadioResources();
    QByteArray utf8;
    const QString local = QString::fromStdString(inProgramDir("stations/" + fileName));
    if (!QFile::exists(local) || !readWholeFile(local, utf8)) {
        if (!readWholeFile(QStringLiteral(":/stations/") + QString::fromStdString(fileName), utf8))
            return {};
    }
    return gbkFromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

StationTable HotList() { return loadStationTable(hotListFile); }
