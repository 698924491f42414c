#pragma once

#include <QHash>
#include <QString>

// What a browser program announces, and what the application centre asks
// the browser host to open.
enum BrowserAction : int {
    Invalid = 0,
    BroserStarted = 1,
    LoadUrl = 2,
};

// A request to open a web page in the browser host, also the form in which
// a browser program announces itself (the same JSON keys).
struct BrowserAppInfo
{
    QString id;
    QString url;
    QString icon;
    QString appName;
    QString mainWinTitle;
    QString browserTitile = QStringLiteral("ZUBrowser");
    int action = LoadUrl;

    // Action names as they travel; an unknown name reads as Invalid.
    static const QHash<QString, int>& actionNames();

    // A record from an announcement's UTF-8 JSON text: the defaults, with
    // every string member present put over them. Anything that is not a JSON
    // object leaves the defaults.
    static BrowserAppInfo fromJson(const QByteArray& utf8);
    QByteArray toJson() const;
};
