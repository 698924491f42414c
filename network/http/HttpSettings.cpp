/*
 * Keeps the process-wide HTTP knobs in one record behind one mutex, so a setter on one thread and
 * a getter on another never meet halfway; a getter returns a copy of the value as it stood at the
 * call.
 */
#include "network/http/HttpSettings.h"

#include <mutex>

namespace {

struct Values
{
    QString caFile;
    bool allowCredentialsOverHttp = false;
    int downloadStallSeconds = 10;
    int uploadStallSeconds = 30;
};

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

Values& values()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation. Callers hold lock() first.
    static Values v;
    return v;
}

} // namespace

void CHttpSettings::setCaFile(const QString& path)
{
    std::lock_guard<std::mutex> g(lock());
    values().caFile = path;
}

QString CHttpSettings::caFile()
{
    std::lock_guard<std::mutex> g(lock());
    return values().caFile;
}

void CHttpSettings::setAllowCredentialsOverHttp(bool allow)
{
    std::lock_guard<std::mutex> g(lock());
    values().allowCredentialsOverHttp = allow;
}

bool CHttpSettings::allowCredentialsOverHttp()
{
    std::lock_guard<std::mutex> g(lock());
    return values().allowCredentialsOverHttp;
}

void CHttpSettings::setDownloadStallSeconds(int seconds)
{
    std::lock_guard<std::mutex> g(lock());
    // Zero or less restores the default, so the stall limit cannot be switched off: 0 stores 10,
    // 25 stores 25.
    values().downloadStallSeconds = seconds > 0 ? seconds : 10;
}

int CHttpSettings::downloadStallSeconds()
{
    std::lock_guard<std::mutex> g(lock());
    return values().downloadStallSeconds;
}

void CHttpSettings::setUploadStallSeconds(int seconds)
{
    std::lock_guard<std::mutex> g(lock());
    values().uploadStallSeconds = seconds > 0 ? seconds : 30;
}

int CHttpSettings::uploadStallSeconds()
{
    std::lock_guard<std::mutex> g(lock());
    return values().uploadStallSeconds;
}

void CHttpSettings::reset()
{
    std::lock_guard<std::mutex> g(lock());
    values() = Values();
}
