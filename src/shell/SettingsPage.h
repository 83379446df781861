// The settings page: the listening line on its network tab, and tabs that show the
// hotkeys and options without effect.
#pragma once

#include <QWidget>

#include <vector>

class Desktop;
class QCheckBox;
class QLabel;
class QTabWidget;
struct SharedState;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(SharedState& state, Desktop& desktop, QWidget* parent);

    // Ticks the box of the stored line; the other box is left as it is.
    void tickStoredLine();
    // The hotkey tab names the global keys the system refused, if any, in one sentence.
    void showRefusedHotkeys(const std::vector<int>& refusedNumbers);

    [[nodiscard]] QCheckBox* telecomBox() const { return m_telecom; }
    [[nodiscard]] QCheckBox* netcomBox() const { return m_netcom; }
    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }

private:
    QWidget* buildBasicTab();
    QWidget* buildNetworkTab();
    QWidget* buildHotkeyTab();
    QWidget* buildLookTab();
    void chooseLine(bool telecom);

    SharedState& m_state;
    Desktop& m_desktop;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_telecom = nullptr;
    QCheckBox* m_netcom = nullptr;
    QLabel* m_hotkeyNotice = nullptr;
};
