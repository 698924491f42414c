#pragma once

#include <string>

class CMessage;

// What the message service needs of the attachment transfers: an upload of
// a message's file and the download of a received attachment. Every
// transfer reports to the message service through its transfer callbacks,
// with the transfer id it was given.
class IMessageTransfers
{
public:
    virtual ~IMessageTransfers() = default;

    // serverFileId: the file server's id of an upload begun before (it is
    // resumed from what the server holds), else the local attachment id;
    // empty for a file that never went up.
    virtual void upload(const std::wstring& transferId, const std::wstring& serverFileId,
        const std::wstring& targetId, int uploadType, const std::wstring& localPath) = 0;
    // mode 1: an image's thumbnail or a position's map picture; otherwise
    // the whole attachment. An empty target means the attachment's own path.
    virtual void downloadAttachment(const CMessage& message, const std::wstring& targetPath, int mode) = 0;
};
