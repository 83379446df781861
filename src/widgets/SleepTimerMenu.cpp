/*
 * Builds a menu that steers one sleep timer and shows its state. Each entry carries its
 * SleepChoice as the action's data; a click passes the choice to the timer, and each opening reads
 * the timer again to set the check marks and the enabled entries. The timer is held by reference,
 * so it must outlive the menu.
 */
#include "widgets/SleepTimerMenu.h"

#include "playback/SleepTimer.h"

#include <QActionGroup>
#include <QMenu>

QMenu* makeSleepTimerMenu(SleepTimer& timer, QWidget* parent)
{
    // Read once, while the menu is built: the caption and the click use this same number for as
    // long as the menu lives, and at 0 or below there is no such entry.
    const int otherMinutes = timer.otherMinutesOffered();
    auto* menu = new QMenu(QStringLiteral("定时关闭"), parent);
    menu->setObjectName(QStringLiteral("定时关闭"));
    // An action group is exclusive by default, so checking one entry unchecks the others; as the
    // menu's child it goes with the menu.
    auto* group = new QActionGroup(menu);
    if (otherMinutes > 0) {
        QAction* action = menu->addAction(QStringLiteral("%1分钟").arg(otherMinutes));
        action->setCheckable(true);
        action->setData(static_cast<int>(SleepChoice::OtherMinutes));
        group->addAction(action);
        QObject::connect(
            action, &QAction::triggered, menu, [&timer, otherMinutes] { timer.chooseMinutes(otherMinutes); });
    }
    for (const SleepChoiceInfo& info : sleepChoices()) {
        QAction* action = menu->addAction(QString::fromUtf8(info.caption));
        action->setCheckable(true);
        action->setData(static_cast<int>(info.choice));
        group->addAction(action);
        if (info.choice == SleepChoice::Off || info.choice == SleepChoice::Minutes90)
            menu->addSeparator();
        // The choice is copied, as info lasts only for this turn of the loop, while playingBook()
        // is asked at the click. With the menu as context, the connection ends when the menu does.
        QObject::connect(action, &QAction::triggered, menu,
            [&timer, choice = info.choice] { timer.choose(choice, timer.playingBook()); });
    }
    // Brought up to date each time it opens, as the timer may have run out or the sound changed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &timer] {
        for (QAction* action : menu->actions()) {
            // A separator has no data, and toInt() would turn that into 0, which would then be
            // taken for a choice.
            if (action->isSeparator())
                continue;
            const auto choice = static_cast<SleepChoice>(action->data().toInt());
            // setChecked() does not emit triggered, so bringing the marks up to date never sets
            // the timer again.
            action->setChecked(choice == timer.choice());
            // A choice that counts no episodes stays enabled whatever plays; one that counts them
            // needs a book playing.
            action->setEnabled(sleepChoiceInfo(choice).episodes == 0 || timer.playingBook());
        }
    });
    return menu;
}
