#pragma once

#include "model/Session.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class CZUMainWin;

// The main window built while the login window waits for its user and the
// server: what the window shows of no account (its frame, tool bar, panes,
// skin and pictures), one part in each turn of the event loop, so that the
// login window keeps answering its keys and buttons meanwhile; then drawn
// once off the screen, a part in each later turn, so that its first frame
// finds its layout, styles and fonts ready. The login's success takes it
// (drawn or not: that is never on the login's road) and binds the account
// to it. A failed login leaves it
// for the next try: it holds nothing of any account. When the program ends
// at the login window it goes unbound.
//
// Once drawn, it follows the account the login is expected for (the
// controller's expectedAccount): that account's conversation rows are made
// in its hidden pane, a few in each turn, and drawn once off the screen;
// they go as soon as the expectation changes or ends (another name, a
// failed login), and the binding keeps them only for the user logged in.
class CMainWinAhead : public QObject
{
public:
    explicit CMainWinAhead(QObject* parent = nullptr);
    ~CMainWinAhead() override;

    // Starts the build; once.
    void start();
    bool isStarted() const { return m_started; }
    // Every part is built.
    bool isBuilt() const { return m_built; }
    // Every part is built and drawn once off the screen.
    bool isWarmed() const { return m_warmed; }
    // Whether a part waits for the next turn.
    bool isBuilding() const { return m_nextPart.isActive(); }

    // The window as far as it is built; null before. Not to be bound.
    const CZUMainWin* window() const { return m_window.get(); }
    // The window, its missing parts built now, unbound; null when the build
    // never started. Once.
    std::unique_ptr<CZUMainWin> take();
    // The login succeeded and the window is about to be taken: no more part
    // is built or drawn in a later turn (take builds what is missing), so
    // that none runs between the login's success and the main window.
    void hold();

    // Whether the window holds the rows of an expected account, all made
    // and drawn.
    bool isPrefilled() const;

private:
    void buildPart();
    // Reads the expected account again; a change reaches the window in the
    // next turn.
    void expectedAccountChanged();
    void stopListening();

    std::unique_ptr<CZUMainWin> m_window;
    QTimer m_nextPart;
    bool m_started = false;
    bool m_built = false;
    bool m_warmed = false;
    bool m_taken = false;
    bool m_held = false;
    bool m_listening = false;
    // The expected account the window is to hold; due: not handed yet.
    std::wstring m_expectedUserId;
    std::vector<CSession> m_expectedSessions;
    bool m_expectedDue = false;
};
