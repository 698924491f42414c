#pragma once

#include <QObject>

#include <memory>

// A system-wide shortcut: a key with Ctrl, Shift and Alt grabbed on the X
// root window, so it reaches the client whichever window has the focus.
// The grab is made for every NumLock and CapsLock state. Without an X
// display (Wayland, offscreen), when another program holds the
// combination or another shortcut of this process does, registration fails
// and nothing is grabbed.
class CGlobalShortcut : public QObject
{
    Q_OBJECT

public:
    explicit CGlobalShortcut(QObject* parent = nullptr);
    ~CGlobalShortcut() override;

    // key: a Qt key code (letters A to Z, digits, F1 to F12); modifiers: Qt
    // keyboard-modifier bits. Replaces the shortcut held before; on failure
    // the object holds none. True when the grab is in place.
    bool setShortcut(int key, int modifiers);
    // Lets go of the combination: another client can take it once this returns.
    void unsetShortcut();
    bool isRegistered() const;
    int key() const { return m_key; }
    int modifiers() const { return m_modifiers; }

    // Offers one native event as the application's filter does; true when
    // it was this shortcut's key press (and so consumed).
    bool handleNativeEvent(const QByteArray& eventType, void* message);

signals:
    void activated();

private:
    class Filter;
    struct Grab;
    std::unique_ptr<Filter> m_filter;
    std::unique_ptr<Grab> m_grab;
    int m_key = 0;
    int m_modifiers = 0;
};
