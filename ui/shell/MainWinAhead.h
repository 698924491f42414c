#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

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

private:
    void buildPart();

    std::unique_ptr<CZUMainWin> m_window;
    QTimer m_nextPart;
    bool m_started = false;
    bool m_built = false;
    bool m_warmed = false;
    bool m_taken = false;
};
