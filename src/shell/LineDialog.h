// Asks which network line to listen through. Either button sets and stores its line;
// any other way of closing the dialog chooses telecom, as its notice says.
#pragma once

#include <QDialog>

struct SharedState;

class LineDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineDialog(SharedState& state, QWidget* parent = nullptr);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseTelecomOnClose();

    SharedState& m_state;
    bool m_chosen = false;
};
