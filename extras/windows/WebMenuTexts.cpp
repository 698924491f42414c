/*
 * Supplies two pieces of plain data to the browser windows: a fixed translation table and a
 * rectangle computed from a row count. Neither function keeps state that changes between calls.
 * The table works as a filter as well as a dictionary, because CWebView drops menu entries whose
 * text has no key here.
 */
#include "extras/windows/WebMenuTexts.h"

const QHash<QString, QString>& webMenuTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Lookups compare the whole text including the mnemonic mark, which is why "Back" and
    // "&Back" each need a key.
    static const QHash<QString, QString> texts{
        {QStringLiteral("Back"), QStringLiteral("返回")},
        {QStringLiteral("&Back"), QStringLiteral("&返回")},
        {QStringLiteral("Go Back"), QStringLiteral("返回")},
        {QStringLiteral("&Go Back"), QStringLiteral("&返回")},
        {QStringLiteral("Go Forward"), QStringLiteral("前进")},
        {QStringLiteral("&Go Forward"), QStringLiteral("&前进")},
        {QStringLiteral("Forward"), QStringLiteral("前进")},
        {QStringLiteral("&Forward"), QStringLiteral("&前进")},
        {QStringLiteral("Reload"), QStringLiteral("重新加载")},
        {QStringLiteral("&Reload"), QStringLiteral("&重新加载")},
        {QStringLiteral("Stop"), QStringLiteral("停止")},
        {QStringLiteral("&Stop"), QStringLiteral("&停止")},
        {QStringLiteral("Cut"), QStringLiteral("剪切")},
        {QStringLiteral("Copy"), QStringLiteral("复制")},
        {QStringLiteral("Paste"), QStringLiteral("粘贴")},
        {QStringLiteral("Undo"), QStringLiteral("撤消")},
        {QStringLiteral("Follow Link"), QStringLiteral("打开链接")},
        {QStringLiteral("Open Link"), QStringLiteral("打开链接")},
        {QStringLiteral("Save Link"), QStringLiteral("保存链接")},
        {QStringLiteral("Save Link..."), QStringLiteral("保存链接...")},
        {QStringLiteral("Copy Link"), QStringLiteral("复制链接")},
        {QStringLiteral("Copy Link URL"), QStringLiteral("复制链接")},
        {QStringLiteral("Save Image"), QStringLiteral("保存图片")},
        {QStringLiteral("Copy Image"), QStringLiteral("复制图片")},
        {QStringLiteral("Copy Image URL"), QStringLiteral("复制图片链接")},
    };
    return texts;
}

QRect downloadPanelGeometry(int openRows, const QRect& available)
{
    // With no rows the height would be 0; a 1 x 1 rectangle just past the bottom-right corner is
    // returned instead.
    if (openRows <= 0)
        return QRect(available.x() + available.width(), available.y() + available.height(), 1, 1);
    const int height = openRows * 150;
    // Two rows on a 1920 x 1040 area at 0,0 give a height of 300, x = 1920 - 300 - 40 = 1580 and y
    // = 1040 - 300 - 40 = 700. More rows move the top up while the bottom edge stays put.
    return QRect(available.x() + available.width() - 300 - 40, available.y() + available.height() - height - 40,
        300, height);
}
