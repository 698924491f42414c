#pragma once

#include "ui/kit/Frame.h"

class QLabel;

// Registers the pictures of the application centre and the web view.
void initAppsResources();
class QPushButton;

// Shown in the browser host for an application that opens in the system
// browser: says so, and offers to open it there again.
class CDefaultBrowserWin : public CFrame
{
    Q_OBJECT

public:
    // Opens url in the system browser at once (when it is not empty).
    explicit CDefaultBrowserWin(const QString& url, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QPushButton* button() const { return m_button; }
    QString url() const { return m_url; }
    // False when the address was refused or the desktop could not open it.
    bool opened() const { return m_opened; }

signals:
    void openAppByDefalutBrowser(const QString& id);

public slots:
    void onBtnClicked();

private:
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
    QString m_url;
    bool m_opened = false;
};

// The browser host's page while no application is shown.
class CBrowserStartPage : public QWidget
{
    Q_OBJECT

public:
    explicit CBrowserStartPage(QWidget* parent = nullptr);
    // A line under the picture (empty: none).
    void setMessage(const QString& text);
    QString message() const;

private:
    QLabel* m_message = nullptr;
};
