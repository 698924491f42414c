#pragma once
// What a person at the screen does to the programs the benchmarks and tests
// start: looks for their windows (top-level X11 windows that are on screen,
// by the process that owns them) and types into one through the XTest
// extension, as a keyboard would.
#include <sys/types.h>

#include <string>
#include <vector>

struct ShownWindow
{
    unsigned long id = 0;
    std::string title;
    int x = 0; // where it lies on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

class DesktopUser
{
public:
    // Sets the process's X error handler to one that lets a failed request
    // fail: a window that goes meanwhile is passed over.
    DesktopUser();
    ~DesktopUser();
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;

    bool ok() const { return m_display != nullptr; }
    // The process's top-level windows that are mapped and viewable.
    std::vector<ShownWindow> shownWindows(pid_t pid) const;
    // Gives the window the keyboard and types the text (letters, digits and
    // common punctuation), then Return when asked.
    bool type(unsigned long window, const std::string& text, bool pressReturn);
    // Presses and releases one key given by its X11 key name ("Tab").
    bool press(unsigned long window, const char* keyName);

private:
    bool focus(unsigned long window);
    bool tap(const char* keyName, bool shift);

    struct _XDisplay* m_display = nullptr;
};
