// A browser box that loads an address with a plain request. Each navigate answers once,
// on the user-interface thread, with the transfer's result: the body is the document.
#pragma once

#include "transfer/Transfer.h"

#include <QObject>

#include <string>

class BrowserBox : public QObject {
    Q_OBJECT
public:
    explicit BrowserBox(QObject* parent = nullptr);
    ~BrowserBox() override;

    // Starts loading at once and returns; safe to call from any thread.
    void navigate(const std::string& address);

signals:
    // The answer to one navigate, in the order the answers arrive. The body is the
    // document as sent (GBK bytes), whatever the status; an address that is not a web
    // address, or a transfer that failed, loads an empty one and failureReason says why.
    void documentLoaded(const transfer::Result& result);

private:
    struct Private;
    Private* d;
};
