/*
 * Turns a page of HTML into runs of visible text in one forward scan, without building a document
 * tree. The text between two tags is cut out raw, its character references are decoded, and the
 * result goes to a writer that collapses blanks and starts a new run where the link changes.
 * Decoding comes after the cutting, so a '<' the page wrote as &lt; is not taken for a tag. Hidden
 * elements are jumped over whole, up to and including their end tag.
 */
#include "shell/NewsPageText.h"

#include <QHash>

namespace {

// Elements whose content a reader never sees as text: it is code, a style, the
// window's title, or what stands in for a frame or a plug-in.
bool hidesContent(const QString& element)
{
    // The comparison is exact, so the name must already be in lower case, as readTag leaves it.
    static const QStringList hidden { QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"),
        QStringLiteral("template"), QStringLiteral("iframe"), QStringLiteral("noscript"), QStringLiteral("noembed"),
        QStringLiteral("noframes"), QStringLiteral("object") };
    return hidden.contains(element);
}

// Elements that break the line; on the one-line strip that is a blank.
bool breaksLine(const QString& element)
{
    static const QStringList blocks { QStringLiteral("br"), QStringLiteral("p"), QStringLiteral("div"),
        QStringLiteral("li"), QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("dl"), QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("tr"), QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("table"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("hr"), QStringLiteral("marquee"), QStringLiteral("center"),
        QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("body"), QStringLiteral("img") };
    return blocks.contains(element);
}

// The no-break space is not among these, so a decoded &nbsp; survives the collapsing in RunWriter.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The value of a digit in base 10 or 16, -1 when c is none.
int digitOf(QChar c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    // Letters count only in base 16: 'f' gives 15 there and -1 in base 10, where it ends the
    // number.
    if (base == 16 && lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':'; }

// The case of the name matters. An unknown name gives an empty string, which the caller takes to
// mean that this is no reference.
QString namedEntity(const QString& name)
{
    static const QHash<QString, QString> entities {
        { QStringLiteral("amp"), QStringLiteral("&") },
        { QStringLiteral("lt"), QStringLiteral("<") },
        { QStringLiteral("gt"), QStringLiteral(">") },
        { QStringLiteral("quot"), QStringLiteral("\"") },
        { QStringLiteral("apos"), QStringLiteral("'") },
        { QStringLiteral("nbsp"), QString(QChar(0x00A0)) },
        { QStringLiteral("copy"), QString(QChar(0x00A9)) },
        { QStringLiteral("reg"), QString(QChar(0x00AE)) },
        { QStringLiteral("trade"), QString(QChar(0x2122)) },
        { QStringLiteral("middot"), QString(QChar(0x00B7)) },
        { QStringLiteral("bull"), QString(QChar(0x2022)) },
        { QStringLiteral("hellip"), QString(QChar(0x2026)) },
        { QStringLiteral("mdash"), QString(QChar(0x2014)) },
        { QStringLiteral("ndash"), QString(QChar(0x2013)) },
        { QStringLiteral("laquo"), QString(QChar(0x00AB)) },
        { QStringLiteral("raquo"), QString(QChar(0x00BB)) },
        { QStringLiteral("ldquo"), QString(QChar(0x201C)) },
        { QStringLiteral("rdquo"), QString(QChar(0x201D)) },
        { QStringLiteral("lsquo"), QString(QChar(0x2018)) },
        { QStringLiteral("rsquo"), QString(QChar(0x2019)) },
        { QStringLiteral("times"), QString(QChar(0x00D7)) },
        { QStringLiteral("divide"), QString(QChar(0x00F7)) },
        { QStringLiteral("yen"), QString(QChar(0x00A5)) },
        { QStringLiteral("ensp"), QString(QChar(0x2002)) },
        { QStringLiteral("emsp"), QString(QChar(0x2003)) },
    };
    return entities.value(name);
}

// Old pages write the commonest entities without their semicolon; browsers accept those.
bool acceptedWithoutSemicolon(const QString& name)
{
    return name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" || name == u"nbsp";
}

// One character reference at text[at] == '&': what it stands for and how long it is;
// an empty result when it is no reference (the '&' is then plain text).
std::pair<QString, qsizetype> characterReference(QStringView text, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digitsStart = i;
        char32_t code = 0;
        bool tooBig = false;
        while (i < text.size()) {
            const int digit = digitOf(text[i], hex ? 16 : 10);
            if (digit < 0)
                break;
            // Past the last code point the value stops growing; it is replaced below.
            if (!tooBig)
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            // Before a step the value is at most 0x10FFFF, so one more digit gives at most
            // 0x10FFFFF, which fits in 32 bits. The remaining digits are still read, so that the
            // whole reference is replaced and not just its beginning.
            tooBig = tooBig || code > 0x10FFFF;
            ++i;
        }
        // No digit was read, as in "&#;", so the '&' stays plain text.
        if (i == digitsStart)
            return {};
        if (i < text.size() && text[i] == u';')
            ++i;
        // Zero, the surrogate halves and values past the last code point are no characters; the
        // replacement character U+FFFD stands in for them.
        if (code == 0 || tooBig || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        return { QString::fromUcs4(&code, 1), i - at };
    }
    // At most 32 characters are read as a name, which bounds the work for a lone '&' before a long
    // word.
    while (i < text.size() && i - at <= 32 && text[i].isLetterOrNumber())
        ++i;
    const QString name = text.mid(at + 1, i - at - 1).toString();
    const bool closed = i < text.size() && text[i] == u';';
    // The whole word must match: "&amp=1" is accepted, but "&ampx" reads as the name ampx and
    // stays as written.
    if (!closed && !acceptedWithoutSemicolon(name))
        return {};
    const QString value = namedEntity(name);
    if (value.isEmpty())
        return {};
    // For "&amp;" i stands on the semicolon, 4 past the '&', so the length is 5; without the
    // semicolon it is 4.
    return { value, i - at + (closed ? 1 : 0) };
}

// Works in a single pass: what a reference yields is not read again, so "&amp;lt;" becomes "&lt;"
// and not '<'.
QString decodeReferences(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'&') {
            const auto [value, length] = characterReference(text, i);
            if (length > 0) {
                out += value;
                i += length;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

struct Tag {
    QString name; // lower case
    bool closing = false;
    bool selfClosing = false;
    QString href; // raw attribute value, references not yet decoded
    qsizetype end = 0; // index just past the '>'
};

// The tag starting at html[at] == '<', or an empty name when what follows is not a
// tag (the '<' is then plain text).
Tag readTag(QStringView html, qsizetype at)
{
    Tag tag;
    qsizetype i = at + 1;
    if (i < html.size() && html[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    // A tag name must begin with a letter, so the '<' in "a < b" or "<3" stays text.
    if (i >= html.size() || !html[i].isLetter())
        return {};
    const qsizetype nameStart = i;
    while (i < html.size() && isNameChar(html[i]))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toString().toLower();
    // Every round moves i on by at least one character, which ends the loop: a blank or slash is
    // stepped over, and a stray '=' counts as an attribute with an empty name.
    while (i < html.size() && html[i] != u'>') {
        if (isBlank(html[i]) || html[i] == u'/') {
            // A slash leaves this set only when the '>' follows directly; a blank or an attribute
            // after it clears it again.
            tag.selfClosing = html[i] == u'/';
            ++i;
            continue;
        }
        tag.selfClosing = false;
        const qsizetype attributeStart = i;
        while (i < html.size() && !isBlank(html[i]) && html[i] != u'=' && html[i] != u'>')
            ++i;
        const QString attribute = html.mid(attributeStart, i - attributeStart).toString().toLower();
        while (i < html.size() && isBlank(html[i]))
            ++i;
        if (i >= html.size() || html[i] != u'=')
            continue;
        ++i;
        while (i < html.size() && isBlank(html[i]))
            ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        // Inside quotes a '>' belongs to the value and does not end the tag. A quote that is never
        // closed runs to the end of the page.
        if (i < html.size() && (html[i] == u'"' || html[i] == u'\'')) {
            const QChar quote = html[i];
            valueStart = ++i;
            while (i < html.size() && html[i] != quote)
                ++i;
            valueEnd = i;
            if (i < html.size())
                ++i;
        } else {
            // An unquoted value takes a slash with it: href=a/ just before the '>' gives the value
            // "a/", and the tag does not count as self-closing.
            while (i < html.size() && !isBlank(html[i]) && html[i] != u'>')
                ++i;
            valueEnd = i;
        }
        if (attribute == u"href")
            tag.href = html.mid(valueStart, valueEnd - valueStart).toString();
    }
    tag.end = i < html.size() ? i + 1 : i;
    return tag;
}

// Where the content of a hidden element ends: just past its end tag, or the end of the page.
qsizetype skipHiddenContent(QStringView html, qsizetype from, const QString& element)
{
    const QString endTag = QStringLiteral("</") + element;
    for (qsizetype i = from;; ++i) {
        i = html.indexOf(endTag, i, Qt::CaseInsensitive);
        if (i < 0)
            return html.size();
        const qsizetype after = i + endTag.size();
        // The name must end here: "</scripts" does not close a script, and the search goes on one
        // character further.
        if (after >= html.size() || !isNameChar(html[after])) {
            const qsizetype close = html.indexOf(u'>', after);
            return close < 0 ? html.size() : close + 1;
        }
    }
}

// Collects the visible text: blanks collapse into one space, which never becomes part
// of a link (it would be underlined and clickable).
class RunWriter {
public:
    // The blank is only noted, and written once a visible character follows, so none appears at
    // the start or the end. A set flag means there is at least one run, which text() relies on
    // when it calls back().
    void blank() { m_pendingBlank = !m_runs.empty(); }

    void text(QStringView text, const QString& link)
    {
        for (QChar c : text) {
            if (isBlank(c)) {
                blank();
                continue;
            }
            if (m_pendingBlank) {
                // A space after linked text gets a run without a link. A link reading "two words"
                // therefore gives three runs: "two", the space, and "words" with the same link
                // again.
                if (!m_runs.back().link.isEmpty())
                    m_runs.push_back({ QString(), QString() });
                m_runs.back().text += u' ';
            }
            m_pendingBlank = false;
            if (m_runs.empty() || m_runs.back().link != link)
                m_runs.push_back({ QString(), link });
            m_runs.back().text += c;
        }
    }

    [[nodiscard]] std::vector<NewsRun> take() { return std::move(m_runs); }

private:
    std::vector<NewsRun> m_runs;
    bool m_pendingBlank = false;
};

} // namespace

std::vector<NewsRun> newsPageText(const QString& page)
{
    const QStringView html(page);
    RunWriter writer;
    QString link;
    qsizetype textStart = 0;
    // Hands over the text from textStart up to end under the link now in force, so it has to run
    // before link changes.
    auto flushText = [&](qsizetype end) {
        if (end > textStart)
            writer.text(decodeReferences(html.mid(textStart, end - textStart)), link);
    };

    qsizetype i = 0;
    while (i < html.size()) {
        i = html.indexOf(u'<', i);
        if (i < 0)
            break;
        qsizetype end = 0;
        // This test comes before the one for '!', because a comment may contain a '>' and ends
        // only at "-->". Neither case asks for a blank, so the words on both sides of a comment
        // join.
        if (html.mid(i).startsWith(u"<!--")) {
            const qsizetype close = html.indexOf(u"-->", i + 4);
            end = close < 0 ? html.size() : close + 3;
        } else if (i + 1 < html.size() && (html[i + 1] == u'!' || html[i + 1] == u'?')) {
            const qsizetype close = html.indexOf(u'>', i);
            end = close < 0 ? html.size() : close + 1;
        } else {
            const Tag tag = readTag(html, i);
            if (tag.name.isEmpty()) {
                // textStart stays where it is, so the '<' is handed over later with the text
                // around it.
                ++i;
                continue;
            }
            flushText(i);
            end = tag.end;
            // Without the blank, the words on both sides of a line break would run together.
            // Opening and closing tags both ask for it, and the writer merges the requests.
            if (breaksLine(tag.name))
                writer.blank();
            // An anchor without an href also empties the link, so the text in it is plain.
            if (tag.name == u"a")
                link = tag.closing ? QString() : decodeReferences(tag.href).trimmed();
            else if (!tag.closing && !tag.selfClosing && hidesContent(tag.name))
                end = skipHiddenContent(html, end, tag.name);
            i = textStart = end;
            continue;
        }
        flushText(i);
        i = textStart = end;
    }
    // Hands over what follows the last tag; for a page without tags that is the whole text.
    flushText(html.size());
    return writer.take();
}
