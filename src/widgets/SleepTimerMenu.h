// The menu "定时关闭" that the player page, the radio page, the tray menu and the app centre
// share: one entry per choice, the running one checked; the episode choices only while a book
// plays.
#pragma once

class QMenu;
class QWidget;
class SleepTimer;

[[nodiscard]] QMenu* makeSleepTimerMenu(SleepTimer& timer, QWidget* parent);
