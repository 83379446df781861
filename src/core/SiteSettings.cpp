/*
 * Builds the deployment settings in two layers. The first fills the fields from build-time macros
 * and literal texts; the second starts from that result and lays the values of an ini file over
 * it, key by key. A file that cannot be opened or parsed leaves the first layer as it stands, so
 * the caller gets usable settings and no error. Both layers pass addresses through the same slash
 * trimming, so joining a path works alike for either source.
 */
#include "core/SiteSettings.h"

// See IniFile.cpp for these two.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <fstream>
#include <iterator>

namespace {

// Addresses are joined to paths that start with "/".
std::string withoutClosingSlash(std::string address)
{
    // Takes off every closing slash, so "host//" becomes "host". The empty check comes first
    // because a text of slashes alone shrinks to nothing, and back() must not be called on that.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

// A text of several lines is written on one line of sites.ini with "\n" for each break.
QString fromIniText(const char* value)
{
    // The search text is two characters, a backslash and an n, as they stand in the file.
    return QString::fromUtf8(value).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

} // namespace

QString SiteSettings::text(const QString& key) const
{
    const auto found = texts.find(key);
    // An unknown key gives a null QString and, unlike operator[], adds no entry to the map.
    return found == texts.end() ? QString() : found->second;
}

SiteSettings builtInSiteSettings()
{
    SiteSettings settings;
    settings.CatalogueSite = withoutClosingSlash(SONGTAO_CATALOGUE_SITE);
    settings.CatalogueDomain = SONGTAO_CATALOGUE_DOMAIN;
    settings.DownloadSite = withoutClosingSlash(SONGTAO_DOWNLOAD_SITE);
    settings.MakerSiteAddress = withoutClosingSlash(SONGTAO_MAKER_SITE_ADDRESS);

    auto& texts = settings.texts;
    texts[QStringLiteral("DiscussionGroup")] = QStringLiteral("松涛有声交流群");
    const char16_t* const performers[]
        = { u"单田芳", u"刘兰芳", u"袁阔成", u"田连元", u"连丽如", u"张少佐", u"田占义", u"孙一" };
    // Keys count from 1 and the array from 0: performers[0] is stored under Performer1. The bound
    // must match the array's length.
    for (int i = 0; i < 8; ++i)
        texts[QStringLiteral("Performer%1").arg(i + 1)] = QString::fromUtf16(performers[i]);
    texts[QStringLiteral("FeedbackContact")] = QStringLiteral("10001000");
    texts[QStringLiteral("HotSearchNarrator")] = QStringLiteral("周建龙");
    texts[QStringLiteral("LegalNotice")] = QStringLiteral("本软件仅供学习交流，节目版权归原作者所有");
    texts[QStringLiteral("Profile")] = QStringLiteral("松涛有声制作组\n\n"
                                                      "我们是几个爱听书的业余开发者，\n"
                                                      "下班路上听评书，睡前听小说，\n"
                                                      "于是做了这个小工具。\n\n"
                                                      "愿它在您忙碌的日子里，\n"
                                                      "带来一点点安静和乐趣。\n\n"
                                                      "有意见和建议，欢迎随时告诉我们！");
    texts[QStringLiteral("ContactNotice")] = QStringLiteral("界面设置正在开发中，敬请期待。\n"
                                                            "如有建议，欢迎联系作者：10001000");
    return settings;
}

SiteSettings loadSiteSettings(const std::string& iniPath)
{
    SiteSettings settings = builtInSiteSettings();
    std::ifstream file(iniPath, std::ios::binary);
    if (!file)
        return settings;
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // UTF-8 data, one value per key, no multi-line values; key names are case-sensitive.
    CSimpleIniCaseA ini(true, false, false);
    if (ini.LoadData(data) < 0)
        return settings;

    // Each key found replaces its own built-in value only.
    const auto site = [&](const char* key, std::string& target, bool isAddress) {
        // The nullptr default tells an absent key from an empty one: a key present without a value
        // replaces the built-in value with an empty text.
        if (const char* value = ini.GetValue("sites", key, nullptr))
            target = isAddress ? withoutClosingSlash(value) : std::string(value);
    };
    site("CatalogueSite", settings.CatalogueSite, true);
    site("CatalogueDomain", settings.CatalogueDomain, false);
    site("DownloadSite", settings.DownloadSite, true);
    site("MakerSiteAddress", settings.MakerSiteAddress, true);

    CSimpleIniCaseA::TNamesDepend keys;
    ini.GetAllKeys("texts", keys);
    for (const auto& key : keys) {
        // Keys are not checked against the built-in ones, so a new name in [texts] becomes
        // available through text() as well.
        if (const char* value = ini.GetValue("texts", key.pItem, nullptr))
            settings.texts[QString::fromUtf8(key.pItem)] = fromIniText(value);
    }
    return settings;
}
