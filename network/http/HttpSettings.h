#pragma once
// Process-wide knobs of every HTTP request. Certificate verification itself is
// never switched off; these only say which CA bundle to trust and how patient
// to be with a stalled peer.

#include <QString>

class CHttpSettings
{
public:
    // A PEM bundle trusted in place of the system store; empty = system store.
    static void setCaFile(const QString& path);
    static QString caFile();

    // Basic credentials over plain http:// are refused unless this is set.
    static void setAllowCredentialsOverHttp(bool allow);
    static bool allowCredentialsOverHttp();

    // A download gives up when less than one byte per second arrives for this
    // many seconds (default 10).
    static void setDownloadStallSeconds(int seconds);
    static int downloadStallSeconds();

    // The same for uploads (default 30): a stalled upload must not hold a
    // worker for ever.
    static void setUploadStallSeconds(int seconds);
    static int uploadStallSeconds();

    // Back to the defaults (tests).
    static void reset();
};
