// A transparent label that reports the left mouse button: pressed on it, and released
// on it. The radio page's category labels and links are these.
#pragma once

#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    ClickLabel(const QString& text, QWidget* parent);

signals:
    void pressed();
    // Only when the button comes up over the label, as a button would.
    void released();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
