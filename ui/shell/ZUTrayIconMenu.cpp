/*
 * Builds a fixed menu of three entries and passes each entry's triggered signal on as one of the
 * menu's own, so the code that uses the menu decides what a choice does.
 */
#include "ui/shell/ZUTrayIconMenu.h"

#include <QAction>

CZUTrayIconMenu::CZUTrayIconMenu(QWidget* parent) : CMenu(parent)
{
    setObjectName(QStringLiteral("trayMenu"));
    m_about = addAction(QStringLiteral("关于"));
    m_modifyPassword = addAction(QStringLiteral("修改密码"));
    m_quit = addAction(QStringLiteral("退出"));
    // Signal is connected to signal: triggered's checked flag is dropped, as the menu's signals
    // take no argument.
    connect(m_about, &QAction::triggered, this, &CZUTrayIconMenu::aboutMenuCliced);
    connect(m_modifyPassword, &QAction::triggered, this, &CZUTrayIconMenu::modifyPsdMenuCliced);
    connect(m_quit, &QAction::triggered, this, &CZUTrayIconMenu::quitMenuCliced);
    setStyleSheet(QStringLiteral(
        "QMenu { background: #ffffff; border: 1px solid #d9d9d9; font-size: 12px;"
        " font-family: \"Microsoft YaHei\"; }"
        "QMenu::item { background: transparent; padding: 8px 20px 8px 20px; margin: 0px 8px; }"
        "QMenu::item:selected { background: #f2f2f2; color: #000000; }"));
}
