// The about page: its profile text and picture, and a close request.
#include "shell/AboutPage.h"

#include "core/Navigation.h"
#include "core/SiteSettings.h"
#include "support/RecordingNavigation.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

// Builds the page on a copy of the settings and a recording navigation, then checks its labels by
// object name and the one call that closing leaves behind.
TEST(AboutPage, ShowsTheProfileTextAndThePictureAtTheirPlaces)
{
    SiteSettings sites = builtInSiteSettings();
    // Replaced before the page is built, so the expected text comes from this test and not from
    // the built-in settings. The line feed must survive into the label.
    sites.texts[QStringLiteral("Profile")] = QStringLiteral("第一行\n第二行");
    RecordingNavigation navigation;
    QWidget window;
    AboutPage page(sites, navigation, &window);
    auto* profile = page.findChild<QLabel*>(QStringLiteral("透明标签1"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->text(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(profile->geometry(), QRect(8, 24, 184, 344));
    auto* picture = page.findChild<QLabel*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(216, 20, 440, 350));
    // The pixmap has the label's own size, so the picture fills its place exactly.
    EXPECT_EQ(picture->pixmap().size(), QSize(440, 350));
}

TEST(AboutPage, ACloseRequestEndsTheProgram)
{
    const SiteSettings sites = builtInSiteSettings();
    RecordingNavigation navigation;
    QWidget window;
    AboutPage page(sites, navigation, &window);
    page.close();
    EXPECT_EQ(navigation.calls, std::vector<std::string> { "QuitProgram" });
}
