#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

// With a GL integration named for Qt's X11 platform (QT_XCB_GL_INTEGRATION),
// the first window made ready for GL brings the GL stack, on the GUI thread:
// the GLX vendor library the X server names (libGLX_mesa, ...), Mesa's DRI
// driver with LLVM (some 40 ms of the dynamic loader's work with software
// rendering), then Mesa's set-up of GLX for the display (the server's
// configurations, the driver's screen: some 20 ms more). This does that work on
// a thread of its own while the GUI thread goes on: the libraries by the same
// names and with the same flags as the GL library loads them, so that its own
// loads find them in place, then Mesa's set-up of Qt's display through the GL
// library itself. Nothing else changes: the windows get what they got, and Qt
// sets up its GL as before. Best effort and silent: what is missing or not
// understood is left to the GL library, which then does what it does today. The
// windows draw without GL until the first web page (settleGlChoice,
// WebEnginePlugin.h); the shell starts this once the main window is on the
// screen, off the road from the login to it, so that page finds the stack
// ready.
class GlStackPreload
{
public:
    GlStackPreload() = default;
    // stop()
    ~GlStackPreload();
    GlStackPreload(const GlStackPreload&) = delete;
    GlStackPreload& operator=(const GlStackPreload&) = delete;

    // Once the application object exists, from the GUI thread: starts the
    // thread when the platform is xcb and the environment names a GL
    // integration that goes through GLX (not "none", not "xcb_egl"). Not
    // earlier: the dynamic loader does one load at a time, and the
    // application object loads the platform's plug-ins.
    void start();
    // Before GL is first used (a window ready for GL, a context): waits until
    // the thread is done, so that Qt's GL finds the set-up done rather than
    // doing it a second time beside it (Mesa lets two threads race for it).
    // The thread is then done with Qt's display.
    void waitUntilReady();
    // Before the application object goes (also at a quick end, before the
    // first window): no further step is begun; waits for the thread, at
    // most for the step it is in, then gives back its hold on the libraries
    // (the GL library holds what it uses). A thread still waiting for the
    // X server on a connection of its own is left to the end of the process.
    void stop();

    bool started() const { return m_state != nullptr; }
    // After waitUntilReady: the paths of the libraries the thread loaded,
    // and whether it set up GLX on Qt's display. For a check of what it did.
    std::vector<std::string> loadedLibraries() const;
    bool setUpQtDisplay() const;

private:
    struct State;
    // Shared with the thread, which may outlive the object (see the destructor).
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// What the GL library would load, worked out as it does; exposed for tests.
namespace gl_stack_preload {
// The vendor names the X server gives for GLX (GLX_VENDOR_NAMES_EXT, space
// separated), each kept only if it is a plain name (letters, digits, '_'),
// so it cannot change the path of the library it names.
std::vector<std::string> vendorNames(const std::string& serverAnswer);
// The library the GLX dispatcher loads for a vendor: "libGLX_<name>.so.0".
std::string vendorLibrary(const std::string& vendor);
// The driver file all the DRI drivers of a folder share ("*_dri.so" names of
// one file: Mesa's gallium drivers are built as one): whichever driver Mesa
// picks for the display, it loads this file. Empty when the folder holds no
// driver, or several files of which none is shared.
std::string sharedDriverFile(const std::string& folder);
} // namespace gl_stack_preload
