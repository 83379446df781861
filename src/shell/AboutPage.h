// The static page about the program's makers: a profile text and a picture.
#pragma once

#include <QWidget>

class Navigation;
struct SiteSettings;

class AboutPage : public QWidget {
    Q_OBJECT
public:
    AboutPage(const SiteSettings& sites, Navigation& navigation, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Navigation& m_navigation;
};
