/*
 * Declares a menu that carries out nothing itself: a choice leaves it as a signal, and the
 * accessors lend out the entries, which the constructor makes once and never replaces.
 */
#pragma once

#include "ui/kit/Menu.h"

class QAction;

// The tray icon's context menu: "关于", "修改密码", "退出".
class CZUTrayIconMenu : public CMenu
{
    Q_OBJECT

public:
    explicit CZUTrayIconMenu(QWidget* parent = nullptr);

    QAction* aboutAction() const { return m_about; }
    QAction* modifyPasswordAction() const { return m_modifyPassword; }
    QAction* quitAction() const { return m_quit; }

signals:
    void aboutMenuCliced();
    void modifyPsdMenuCliced();
    void quitMenuCliced();

private:
    QAction* m_about = nullptr;
    QAction* m_modifyPassword = nullptr;
    QAction* m_quit = nullptr;
};
