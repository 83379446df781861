/*
 * Builds a fixed page of one text and one picture, and turns a request to close it into a request
 * to end the whole program.
 */
#include "shell/AboutPage.h"

#include "core/Navigation.h"
#include "core/SiteSettings.h"
#include "shell/ShellPictures.h"
#include "widgets/Palette.h"

#include <QCloseEvent>
#include <QLabel>

AboutPage::AboutPage(const SiteSettings& sites, Navigation& navigation, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
{
    initShellPictures();
    setObjectName(QStringLiteral("AboutPage"));
    setGeometry(33, 50, 679, 388);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(themed("AboutPage { background: @WindowGround; }"
                         " QLabel#透明标签1 { color: @WindowText; background: transparent; font-size: 12px; }"));

    auto* profile = new QLabel(sites.text(QStringLiteral("Profile")), this);
    profile->setObjectName(QStringLiteral("透明标签1"));
    profile->setGeometry(8, 24, 184, 344);
    // The text comes from the site settings, so any markup in it is shown literally.
    profile->setTextFormat(Qt::PlainText);
    profile->setWordWrap(true);
    profile->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("图片框1"));
    picture->setGeometry(216, 20, 440, 350);
    picture->setPixmap(QPixmap(QStringLiteral(":/pictures/about.png")));
}

void AboutPage::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps the page in place; it goes later, with the rest of the program.
    event->ignore();
    m_navigation.QuitProgram();
}
