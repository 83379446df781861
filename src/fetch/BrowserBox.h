// A browser box that loads an address with a plain request: the body is the
// document, and each request raises documentLoaded once, on the user-interface thread.
#pragma once

#include <QObject>

#include <string>

class BrowserBox : public QObject {
    Q_OBJECT
public:
    explicit BrowserBox(QObject* parent = nullptr);
    ~BrowserBox() override;

    // Starts loading at once and returns; safe to call from any thread.
    void navigate(const std::string& address);
    // The last loaded document, GBK bytes as sent.
    [[nodiscard]] const std::string& documentText() const;
    [[nodiscard]] const std::string& address() const;

signals:
    void documentLoaded();

private:
    struct Private;
    Private* d;
};
