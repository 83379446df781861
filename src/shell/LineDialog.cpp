/*
 * Either button records its line in the shared state and the store, then accepts the dialog.
 * Escape and the window's close button end in chooseTelecomOnClose instead, and m_chosen lets only
 * the first of these paths decide.
 */
#include "shell/LineDialog.h"

#include "core/SharedState.h"
#include "shell/ListeningLineStore.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

LineDialog::LineDialog(SharedState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("LineDialog"));
    setWindowTitle(QStringLiteral("请选择播放线路"));
    setFixedSize(263, 136);
    setModal(true);

    auto* telecom = new QPushButton(QStringLiteral("电信线路"), this);
    telecom->setObjectName(QStringLiteral("按钮1"));
    telecom->setGeometry(24, 16, 96, 40);
    auto* netcom = new QPushButton(QStringLiteral("网通线路"), this);
    netcom->setObjectName(QStringLiteral("按钮2"));
    netcom->setGeometry(136, 16, 96, 40);
    auto* notice = new QLabel(QStringLiteral("其他线路自动选择电信"), this);
    notice->setObjectName(QStringLiteral("标签1"));
    notice->setGeometry(64, 72, 128, 24);

    auto choose = [this](ListeningLine line) {
        m_chosen = true;
        m_state.listeningLine = line;
        storeLine(line);
        accept();
    };
    connect(telecom, &QPushButton::clicked, this, [choose] { choose(ListeningLine::Telecom); });
    connect(netcom, &QPushButton::clicked, this, [choose] { choose(ListeningLine::Netcom); });
}

// Needs the m_chosen test because one closing can come here twice: closeEvent calls it, then
// QDialog::closeEvent calls reject on a visible dialog. The second call neither resets the line
// nor writes the file again.
void LineDialog::chooseTelecomOnClose()
{
    if (m_chosen)
        return;
    m_chosen = true;
    m_state.listeningLine = ListeningLine::Telecom;
    storeLine(ListeningLine::Telecom);
}

void LineDialog::reject()
{
    chooseTelecomOnClose();
    QDialog::reject();
}

void LineDialog::closeEvent(QCloseEvent* event)
{
    chooseTelecomOnClose();
    QDialog::closeEvent(event);
}
