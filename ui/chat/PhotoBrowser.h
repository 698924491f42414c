#pragma once

#include "network/http/TransferObserver.h"
#include "ui/contacts/pictures/PhotoViewWin.h"

#include <string>

class CMessage;

// The picture browser: the photo viewer bound to the picture messages of one
// conversation. It shows a message's picture (fetching it when missing and
// following that download), pages to the older or newer picture of the
// conversation, and starts the countdown of a burn-after-reading picture in
// the open chat window once it is shown. The main window keeps one, found by
// its accessible name "CPhotoBrowser".
class CPhotoBrowser : public CPhotoViewWin, public CTransferObserver
{
    Q_OBJECT

public:
    static constexpr const char* kWindowName = "CPhotoBrowser";

    explicit CPhotoBrowser(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CPhotoBrowser() override;

    // Shows the picture of a message handed over from outside; the
    // conversation kind is the message's own.
    void showMessageImage(const CMessage& message);
    const std::wstring& messageId() const { return m_messageId; }
    const std::wstring& conversationId() const { return m_conversationId; }
    int conversationKind() const { return m_conversationKind; }

    void onProgress(const std::wstring& id, int percent) override;
    void onFinished(const std::wstring& id, int status) override;

public slots:
    void next();
    void previous();

private:
    // Shows a message of the current conversation (the kind is kept).
    void showImage(const CMessage& message);
    void page(bool older);

    int m_conversationKind = 4;
    std::wstring m_messageId;
    std::wstring m_conversationId;
};
