// Deployment settings from sites.ini beside the program (UTF-8). A missing file or
// key gives the built-in value chosen at build time.
#pragma once

#include <QString>

#include <map>
#include <string>

struct SiteSettings {
    std::string CatalogueSite;
    std::string CatalogueDomain;
    std::string DownloadSite;
    std::string MakerSiteAddress;
    // [texts]: DiscussionGroup, Performer1 .. Performer8, FeedbackContact,
    // HotSearchNarrator, LegalNotice, Profile, ContactNotice.
    std::map<QString, QString> texts;

    [[nodiscard]] QString text(const QString& key) const;
};

[[nodiscard]] SiteSettings builtInSiteSettings();
[[nodiscard]] SiteSettings loadSiteSettings(const std::string& iniPath);
