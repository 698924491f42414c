/*
 * Gives an application record its kind and its copying. The copy constructor and assignment both
 * go through copy, which changes nothing when copySource finds no source and otherwise takes the
 * base fields, kind included, before its own.
 */
#include "model/App.h"

CApp::CApp()
{
    kind = KindApp;
}

CApp::CApp(const CApp& other) : CDataBase()
{
    kind = KindApp;
    copy(other);
}

CApp& CApp::operator=(const CApp& other)
{
    copy(other);
    return *this;
}

CApp::~CApp() = default;

void CApp::copy(const CBasicData& other)
{
    const CApp* o = copySource<CApp>(other);
    if (!o)
        return;
    CDataBase::copy(other);
    appType = o->appType;
    desc = o->desc;
    url = o->url;
    configUrl = o->configUrl;
    iconUrl = o->iconUrl;
    iconMd5 = o->iconMd5;
    iconSize = o->iconSize;
    iconId = o->iconId;
    status = o->status;
    isVisible = o->isVisible;
    iconExt = o->iconExt;
    md5 = o->md5;
    defaultBrowser = o->defaultBrowser;
    unreadUrl = o->unreadUrl;
    unreadCount = o->unreadCount;
    cleanUnreadUrl = o->cleanUnreadUrl;
}
