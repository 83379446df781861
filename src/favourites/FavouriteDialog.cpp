/*
 * A modal dialog that turns the shared PendingFavourite into a stored favourite. The constructor
 * shows its name and position; Save takes the name and remark from the boxes but reads the
 * position and both addresses from PendingFavourite again. That record must therefore be filled
 * before the dialog is built and stay the same until it closes. Texts are converted from GBK for
 * display and back to GBK for storing.
 */
#include "favourites/FavouriteDialog.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/SharedState.h"
#include "core/TextOps.h"
#include "favourites/FavouriteStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {

// The edit boxes limit their texts in GBK bytes, as the stored record counts them.
constexpr int NameLimit = 50;
constexpr int PositionLimit = 20;
constexpr int RemarkLimit = 100;

QString clippedToGbkBytes(const QString& text, int limit)
{
    QString clipped = text;
    // Characters differ in their GBK length, so the text is encoded again after each cut: 26
    // double-byte characters make 52 bytes and lose one to fit 50. A surrogate pair goes as a
    // whole, so no half of it stays behind.
    while (static_cast<int>(toGbk(clipped).size()) > limit)
        clipped.chop(clipped.back().isLowSurrogate() && clipped.size() > 1 ? 2 : 1);
    return clipped;
}

void limitLineEdit(QLineEdit* edit, int limit)
{
    // textEdited reports the user's edits and not setText, so the correction below does not call
    // this again. Text that fits is not set anew, since setText would move the cursor to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
        const QString clipped = clippedToGbkBytes(text, limit);
        if (clipped != text)
            edit->setText(clipped);
    });
}

QLabel* makeCaption(QWidget* parent, const QString& text, int top)
{
    auto* label = new QLabel(text, parent);
    // The 4 pixels centre the 16-pixel caption on the first 24 pixels of the box beside it.
    label->setGeometry(28, top + 4, 38, 16);
    return label;
}

} // namespace

FavouriteDialog::FavouriteDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FavouriteDialog"));
    setWindowTitle(QStringLiteral("小说收藏夹"));
    setModal(true);
    setFixedSize(324, 239);

    const PendingFavouriteRecord& pending = m_context.state.PendingFavourite;

    makeCaption(this, QStringLiteral("名称:"), 26);
    m_name = new QLineEdit(fromGbk(pending.name), this);
    m_name->setObjectName(QStringLiteral("编辑框1"));
    m_name->setGeometry(68, 26, 208, 24);
    limitLineEdit(m_name, NameLimit);

    makeCaption(this, QStringLiteral("位置:"), 64);
    // Positions are stored from 0 and shown from 1: "0" is shown as episode 1, and so is a text
    // without digits. Widening before adding keeps INT_MAX, where ToInteger saturates, from
    // overflowing.
    const long long episode = static_cast<long long>(gbk::ToInteger(pending.position)) + 1;
    m_position = new QLineEdit(QStringLiteral("第") + QString::number(episode) + QStringLiteral("集"), this);
    m_position->setObjectName(QStringLiteral("编辑框2"));
    m_position->setGeometry(68, 64, 208, 24);
    m_position->setReadOnly(true); // shown only; the stored position is PendingFavourite's
    limitLineEdit(m_position, PositionLimit);

    makeCaption(this, QStringLiteral("备注:"), 104);
    m_remark = new QPlainTextEdit(QStringLiteral("这家伙很懒!什么也不想填..."), this);
    m_remark->setObjectName(QStringLiteral("编辑框3"));
    m_remark->setGeometry(68, 104, 208, 56);
    m_remark->setStyleSheet(QStringLiteral("color: grey;"));
    // Connected after the initial text is in place, so that text does not trigger the check.
    connect(m_remark, &QPlainTextEdit::textChanged, this, &FavouriteDialog::keepRemarkWithinLimit);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("按钮1"));
    m_save->setGeometry(211, 176, 64, 24);
    // Otherwise Enter in the name box would press this button and save.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &FavouriteDialog::Save);
}

void FavouriteDialog::keepRemarkWithinLimit()
{
    const QString text = m_remark->toPlainText();
    const QString clipped = clippedToGbkBytes(text, RemarkLimit);
    if (clipped == text)
        return;
    // textChanged also fires for setPlainText, so without the blocker this method would be entered
    // again from within itself.
    const QSignalBlocker blocker(m_remark);
    m_remark->setPlainText(clipped);
    // setPlainText puts the cursor at the start; typing should go on at the end.
    m_remark->moveCursor(QTextCursor::End);
}

void FavouriteDialog::Save()
{
    // With an empty name nothing is stored and the dialog stays open.
    if (m_name->text().isEmpty())
        return;
    const PendingFavouriteRecord& pending = m_context.state.PendingFavourite;
    Favourite favourite;
    favourite.name = toGbk(m_name->text());
    // The raw stored number, not the worded episode text shown in the box.
    favourite.position = pending.position;
    favourite.remark = toGbk(m_remark->toPlainText());
    favourite.bookPageAddress = pending.bookPageAddress;
    favourite.coverAddress = pending.coverAddress;
    saveFavourite(favourite);
    m_context.desktop.showMessage(QStringLiteral("保存成功"));
    accept();
}
