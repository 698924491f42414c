#pragma once

#include "ui/kit/Frame.h"

#include <QPointer>
#include <QString>

// The base of every window that shows one conversation (the chat window and
// the work assistant). It is embedded in the main window's conversation pane
// or split out as a window of its own; the manager moves it between the two.
// The "id" property holds the conversation id, "WinBelong" the kind's word.
class CMsgShowWin : public CFrame
{
    Q_OBJECT

public:
    explicit CMsgShowWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMsgShowWin() override;

    bool isSplit() const { return m_split; }
    QWidget* sessionView() const { return m_sessionView; }
    void setSessionView(QWidget* view) { m_sessionView = view; }
    // updateGeometry and adjustSize on the content view's parent.
    void updateViewGeometry();

    static QString getIdProperty(const QObject* object);
    static void setIdProperty(QObject* object, const QString& id);
    QString id() const { return getIdProperty(this); }

    virtual void setSplit(bool split);
    virtual void resetSize() {}
    virtual void setEditHeight(int height) { (void)height; }
    virtual QString draftText() const { return QString(); }
    virtual bool isEditFocused() const { return false; }
    virtual bool isActiveAndVisible() const;
    virtual void onActivated() {}

signals:
    // From the destructor, while the window is still a CMsgShowWin: what
    // keeps it forgets it here, not on destroyed(), which QWidget's
    // destructor emits when the window is no longer one.
    void going(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_split = false;
    QPointer<QWidget> m_sessionView;
};
