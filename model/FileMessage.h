#pragma once

#include <QString>

#include <cstdint>
#include <string>

class CFileInfo;
class CMessage;

// Chat messages made from file transfers.

// Fills the sender side of a file message: a new local id, the peer and the
// logged-in user as sender and receiver (by direction), status 1, now,
// continuity 1, and no attachment.
void fileSenderFromInfo(const std::wstring& peerId, std::int32_t belong, bool incoming,
                        CMessage& out);
// A whole file message with an online file attachment, marked local.
void fileMessageFromInfo(const CFileInfo& info, CMessage& out);
// The same message with a prompt line in place of the file attachment.
void replaceFileAttachWithPrompt(const CFileInfo& info, const QString& text, CMessage& out);
