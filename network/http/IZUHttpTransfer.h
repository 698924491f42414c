#pragma once
// Callbacks of a transfer's owner. They run on the worker thread that performs
// the transfer; owners that update windows go through the transfer
// notification bus, never straight to a widget.

#include <string>

class IZUHttpTransfer
{
public:
    virtual ~IZUHttpTransfer() = default;

    // The file server reported the size of an uploaded image (0, 0 otherwise).
    virtual void onImageSize(const std::wstring& id, int width, int height)
    {
        (void)id;
        (void)width;
        (void)height;
    }
    // Whole percent, truncated.
    virtual void onProgress(const std::wstring& id, int percent)
    {
        (void)id;
        (void)percent;
    }
    // A text result: after an upload's registration, the server file id.
    virtual void onText(const std::wstring& id, const std::wstring& text)
    {
        (void)id;
        (void)text;
    }
    // 200/206 success, 101 cancelled, anything else a failure; the text is the
    // server's "msg" of an upload reply when there was one.
    virtual void onFinished(const std::wstring& id, int status, const std::wstring& text)
    {
        (void)id;
        (void)status;
        (void)text;
    }
};

// Status reported for a transfer that was cancelled.
constexpr int kTransferCancelled = 101;

// Statuses of a download that failed on this computer, not at the server or
// on the way: the disk could not hold the file (full, or the quota spent),
// or the file could not be written where it goes. Asking the server again
// does not help; the user has to make room or choose another folder.
constexpr int kTransferDiskFull = 102;
constexpr int kTransferSaveFailed = 21;

inline bool isTransferSuccess(int status)
{
    return status == 200 || status == 206;
}
