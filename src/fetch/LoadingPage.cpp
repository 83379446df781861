/*
 * Builds the loading page from labels at fixed places and turns the fetch's steps into text and
 * bar widths. A bar is an empty label with a background colour, one pixel high, whose width is the
 * value shown. The constructor leaves the page in the same state as reset does, so the first fetch
 * needs no reset before it.
 */
#include "fetch/LoadingPage.h"

#include "widgets/Palette.h"

#include <QLabel>

namespace {

// The pages sit on a dark background: light text, bars in a clear blue.
constexpr const char* captionStyle = "QLabel { color: @Text; background: transparent; }";
// The @ names are not Qt style syntax, so both style texts must pass through themed() before a
// label takes them.
constexpr const char* barStyle = "QLabel { background-color: @ProgressBar; }";

QLabel* makeCaption(QWidget* page, const char* name, const QRect& place)
{
    auto* label = new QLabel(page);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    // Otherwise Qt would guess the format, and a step that looks like markup would be rendered
    // instead of shown.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(themed(captionStyle));
    label->setAttribute(Qt::WA_TranslucentBackground);
    // The captions are narrow: "整理完成100%" takes two lines rather than being cut off.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

QLabel* makeBar(QWidget* page, const char* name, int x, int y)
{
    auto* bar = new QLabel(page);
    bar->setObjectName(QString::fromUtf8(name));
    bar->setStyleSheet(themed(barStyle));
    bar->setGeometry(x, y, 0, 1);
    return bar;
}

} // namespace

LoadingPage::LoadingPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadingPage"));
    setGeometry(33, 50, 679, 388);

    m_log = makeCaption(this, "透明标签2", QRect(80, 88, 216, 216));
    // makeCaption centres vertically; the log has to start at the top and grow downwards.
    m_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont logFont = m_log->font();
    logFont.setPixelSize(12);
    m_log->setFont(logFont);
    // No line break follows, so the first step appended continues on this line.
    m_log->setText(QStringLiteral("读取信息中..."));

    m_progressCaption = makeCaption(this, "透明标签1", QRect(356, 165, 66, 32));
    // Captions end at x = 422; a full bar runs from 437 to 637, inside the page's 679.
    m_progressBar = makeBar(this, "标签2", 437, 180);
    m_completionCaption = makeCaption(this, "透明标签3", QRect(356, 195, 66, 32));
    m_completionBar = makeBar(this, "标签1", 437, 212);
    m_thirdCaption = makeCaption(this, "透明标签4", QRect(356, 224, 66, 32));
    m_thirdBar = makeBar(this, "标签3", 437, 240);
}

void LoadingPage::setBarWidth(QLabel* bar, int width)
{
    if (bar)
        bar->resize(width, bar->height());
}

void LoadingPage::appendLog(const QString& step) { m_log->setText(m_log->text() + step + QStringLiteral("\r\n")); }

void LoadingPage::showProgress(int percent)
{
    // At 31 percent the caption reads "分析中31%" and the bar is 62 pixels wide.
    m_progressCaption->setText(QStringLiteral("分析中") + QString::number(percent) + QStringLiteral("%"));
    // The bar is 200 pixels at its full width.
    setBarWidth(m_progressBar, percent * 2);
}

// The progress pair is left alone and keeps the last percentage it was given.
void LoadingPage::showCompletion()
{
    m_completionCaption->setText(QStringLiteral("整理完成100%"));
    setBarWidth(m_completionBar, 200);
}

void LoadingPage::reset()
{
    setBarWidth(m_completionBar, 0);
    setBarWidth(m_progressBar, 0);
    setBarWidth(m_thirdBar, 0);
    m_progressCaption->clear();
    m_thirdCaption->clear();
    m_completionCaption->clear();
    m_log->setText(QStringLiteral("读取信息中..."));
}
