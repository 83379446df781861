// Files a test lays beside the program before the whole program starts there: its
// sites.ini pointing at the site stand-in and the listening line in data.ini.
#pragma once

#include "DemoSite.h"
#include "core/Gbk.h"

#include <QDir>

#include <fstream>
#include <string>

inline void writeFile(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

inline void writeSitesIni(const QDir& folder, const DemoSite& site)
{
    writeFile(folder.filePath(QStringLiteral("sites.ini")),
        "[sites]\nCatalogueSite=" + site.base() + "\nCatalogueDomain=" + site.catalogueDomain()
            + "\nDownloadSite=" + site.downloadSite() + "\nMakerSiteAddress=" + site.makerSite() + "\n");
}

// value: "t190" (telecom) or "t5" (netcom), stored as the program stores it.
inline void storeListeningLine(const QDir& folder, const std::string& value)
{
    writeFile(folder.filePath(QStringLiteral("data.ini")), gbkFromUtf8("[选择线路]\n收听线路=") + value + "\n");
}
