// The news strip's view: the words of the maker's page and its web links, drawn by
// the program itself. Nothing the page names is loaded (no picture, style sheet,
// frame or script), so a page naming a local file or a pipe cannot make the program
// read it or wait on it.
#pragma once

#include <QTextBrowser>

#include <string>

class NewsView : public QTextBrowser {
    Q_OBJECT
public:
    explicit NewsView(QWidget* parent);

    // Shows the text of a page (GBK bytes) loaded from pageAddress, against which its
    // relative links are read.
    void showPage(const std::string& pageBytes, const std::string& pageAddress);

signals:
    // A click on a link to an http or https address; links to anything else are plain text.
    void webLinkClicked(const std::string& address);

protected:
    // Answers every request for a resource with nothing, so that no document the view
    // ever holds can make it open a file.
    QVariant loadResource(int type, const QUrl& name) override;
};
