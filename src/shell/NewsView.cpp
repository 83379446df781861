/*
 * Shows the runs taken from a news page as plain and underlined text, and reports clicks on its
 * web links instead of following them. A link's address is resolved and filtered while the page is
 * filled in, and tested once more when it is clicked. Text is inserted through a cursor and not as
 * HTML, so decoded characters that look like a tag are shown as they are.
 */
#include "shell/NewsView.h"

#include "core/Desktop.h"
#include "core/Gbk.h"
#include "shell/NewsPageText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>

namespace {

// The absolute web address a link names, empty when it names anything else
// (a file, a script, a mail address).
QString webAddressOf(const QString& link, const QUrl& page)
{
    const QUrl target = page.resolved(QUrl(link, QUrl::TolerantMode));
    // Mail and script links have no host and drop out here.
    if (!target.isValid() || target.host().isEmpty())
        return {};
    const QString scheme = target.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return {};
    return QString::fromLatin1(target.toEncoded());
}

} // namespace

NewsView::NewsView(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const std::string address = url.toEncoded().toStdString();
        if (isWebAddress(address))
            emit webLinkClicked(address);
    });
}

void NewsView::showPage(const std::string& pageBytes, const std::string& pageAddress)
{
    const QUrl page = QUrl::fromEncoded(QByteArray::fromStdString(pageAddress));
    clear();
    QTextCursor cursor(document());
    for (const NewsRun& run : newsPageText(fromGbk(pageBytes))) {
        // A fresh format for each run keeps the underline from spreading into the next one.
        QTextCharFormat format;
        const QString address = run.link.isEmpty() ? QString() : webAddressOf(run.link, page);
        if (!address.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(address);
            format.setFontUnderline(true);
        }
        cursor.insertText(run.text, format);
    }
}

// The base class is not called, as it would read the named file.
QVariant NewsView::loadResource(int, const QUrl&) { return QVariant(QByteArray()); }
