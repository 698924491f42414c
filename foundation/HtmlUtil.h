#pragma once

#include <QMap>
#include <QString>

// Small HTML pieces for the chat view. Texts passed in are HTML already:
// callers escape peer text (QString::toHtmlEscaped) before it gets here.

// Finds web addresses (http, https or ftp with "://", or "www.") and records
// each one by its position in text. True when at least one was found.
bool urlRegExp(const QString& text, QMap<int, QString>& urls);
// out = text with "&nbsp;" turned into blanks and every address found turned
// into an anchor; true when at least one address was found.
bool linkifyText(const QString& text, QString& out);
// <a href="link">url</a>; the link gets "http://" in front when the URL has
// no scheme of its own.
QString makeAnchor(const QString& url);
// text becomes <span  style=" background:#rrggbb;">text</span>. rgb is
// 0xRRGGBB (QColor::rgb(); the alpha byte is ignored).
void colorSpanHtml(QString& text, quint32 rgb);
// source becomes <img src="source" width="W" height="H"/>, each size part
// left out (its blank kept) when below 1. The source is escaped.
void makeImgTag(QString& source, int width, int height);
