#include "platform/GlStackPreload.h"

#include <QGuiApplication>
#include <QX11Info>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// GLX_EXT_libglvnd: the vendor libraries the server names for a screen.
constexpr uint32_t kGlxVendorNames = 0x20F6;
// What is read of the server's answer: a few short names.
constexpr int kAnswerLimit = 1024;
constexpr size_t kNameLimit = 64;
constexpr size_t kVendorLimit = 8;
// How long the end of the program waits for a thread that is still asking
// the server: after it, the thread is left to the end of the process.
constexpr auto kEndWait = std::chrono::seconds(2);

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The parts of libxcb-glx used here, looked up in the library the GL
// integration plug-in links (it is loaded for the plug-in anyway).
struct GlxProtocol
{
    struct Cookie
    {
        unsigned int sequence;
    };
    xcb_extension_t* extension = nullptr;
    Cookie (*queryServerString)(xcb_connection_t*, uint32_t, uint32_t) = nullptr;
    void* (*queryServerStringReply)(xcb_connection_t*, Cookie, xcb_generic_error_t**) = nullptr;
    char* (*replyString)(const void*) = nullptr;
    int (*replyStringLength)(const void*) = nullptr;

    bool load(void* library)
    {
        extension = static_cast<xcb_extension_t*>(dlsym(library, "xcb_glx_id"));
        queryServerString = reinterpret_cast<decltype(queryServerString)>(dlsym(library, "xcb_glx_query_server_string"));
        queryServerStringReply =
            reinterpret_cast<decltype(queryServerStringReply)>(dlsym(library, "xcb_glx_query_server_string_reply"));
        replyString = reinterpret_cast<decltype(replyString)>(dlsym(library, "xcb_glx_query_server_string_string"));
        replyStringLength =
            reinterpret_cast<decltype(replyStringLength)>(dlsym(library, "xcb_glx_query_server_string_string_length"));
        return extension && queryServerString && queryServerStringReply && replyString && replyStringLength;
    }
};

// Whether the server has GLX, and the vendor names it gives for the
// screen, asked on a connection of the thread's own (Qt's stays untouched).
bool askServerForVendors(const std::string& display, int screen, void* xcbGlx, std::string& answer)
{
    GlxProtocol glx;
    if (!glx.load(xcbGlx))
        return false;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool hasGlx = false;
    if (connection && !xcb_connection_has_error(connection)) {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, glx.extension);
        hasGlx = present && present->present;
        if (hasGlx) {
            xcb_generic_error_t* error = nullptr;
            void* reply = glx.queryServerStringReply(connection,
                glx.queryServerString(connection, static_cast<uint32_t>(screen), kGlxVendorNames), &error);
            if (reply) {
                // The length the server gives, within what it sent after the
                // reply's header (4-byte units).
                const int length = glx.replyStringLength(reply);
                const auto sent = static_cast<int64_t>(static_cast<const xcb_generic_reply_t*>(reply)->length) * 4;
                if (length > 0 && length <= kAnswerLimit && length <= sent)
                    answer.assign(glx.replyString(reply), static_cast<size_t>(length));
            }
            std::free(reply);
            std::free(error);
        }
    }
    if (connection)
        xcb_disconnect(connection);
    // The string may end in NULs.
    answer = answer.substr(0, answer.find('\0'));
    return hasGlx;
}

std::string loadedPath(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

// The folder Mesa looks for its drivers in: LIBGL_DRIVERS_PATH when set
// (a list: the first that holds a driver), else "dri" beside its GLX library.
std::vector<std::string> driverFolders(void* vendorHandle)
{
    std::vector<std::string> folders;
    const std::string list = environment("LIBGL_DRIVERS_PATH");
    if (!list.empty()) {
        size_t from = 0;
        while (from <= list.size()) {
            const size_t to = std::min(list.find(':', from), list.size());
            if (to > from)
                folders.push_back(list.substr(from, to - from));
            from = to + 1;
        }
        return folders;
    }
    char origin[4096] = {};
    if (dlinfo(vendorHandle, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/')
        folders.push_back(std::string(origin) + "/dri");
    return folders;
}

struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::atomic<bool> stop {false};
    // Set once the thread works on Qt's display, which must then stay open
    // until it is done.
    bool onQtDisplay = false;
    bool setUpQtDisplay = false;
    std::vector<void*> handles;
    std::vector<std::string> loaded;
};

void* loadLibrary(Shared& shared, const std::string& name, int flags)
{
    if (shared.stop.load())
        return nullptr;
    void* handle = dlopen(name.c_str(), flags);
    if (!handle) {
        dlerror(); // not there: left to whoever needs it
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.handles.push_back(handle);
    shared.loaded.push_back(loadedPath(handle));
    return handle;
}

// What the GLX dispatcher (libglvnd) and Mesa would load for the display's
// screen, in their order, with their flags; true when Mesa's driver is
// among them.
bool preloadLibraries(Shared& shared, const std::string& display, int screen)
{
    // Qt's integration asks the server for GLX first, with the library it
    // links for its own questions; without GLX nothing of it is loaded.
    void* xcbGlx = loadLibrary(shared, "libxcb-glx.so.0", RTLD_LAZY);
    std::string serverVendors;
    if (!xcbGlx || !askServerForVendors(display, screen, xcbGlx, serverVendors))
        return false;
    // The dispatcher's own order: a vendor forced for the screen, then one
    // named for all screens, then the server's names for the screen.
    std::vector<std::string> vendors =
        gl_stack_preload::vendorNames(environment(("__GLX_FORCE_VENDOR_LIBRARY_" + std::to_string(screen)).c_str()));
    if (vendors.empty())
        vendors = gl_stack_preload::vendorNames(environment("__GLX_VENDOR_LIBRARY_NAME"));
    if (vendors.empty())
        vendors = gl_stack_preload::vendorNames(serverVendors);
    void* vendorHandle = nullptr;
    std::string vendor;
    for (const std::string& name : vendors) {
        vendorHandle = loadLibrary(shared, gl_stack_preload::vendorLibrary(name), RTLD_LAZY);
        if (vendorHandle) {
            vendor = name;
            break;
        }
    }
    // Mesa's driver, unless it is told to leave rendering to the server.
    if (vendor != "mesa" || !environment("LIBGL_ALWAYS_INDIRECT").empty())
        return false;
    for (const std::string& folder : driverFolders(vendorHandle)) {
        const std::string driver = gl_stack_preload::sharedDriverFile(folder);
        if (!driver.empty())
            return loadLibrary(shared, driver, RTLD_NOW | RTLD_GLOBAL) != nullptr;
    }
    return false;
}

// Mesa sets up GLX for a display once, on its first GLX call there: it
// asks the server for its visuals and configurations and makes the
// driver's screen (llvmpipe's with its threads and LLVM's target). Asked
// here for Qt's display, the GUI thread's own first call finds it done;
// Qt enabled Xlib's threads for GL's sake.
bool setUpGlxOnQtDisplay(Shared& shared, Display* qtDisplay, int screen)
{
    void* gl = dlopen("libGL.so.1", RTLD_LAZY); // the library Qt's GL links
    if (!gl) {
        dlerror();
        return false;
    }
    using QueryExtensions = const char* (*)(Display*, int);
    auto queryExtensions = reinterpret_cast<QueryExtensions>(dlsym(gl, "glXQueryExtensionsString"));
    bool asked = false;
    if (queryExtensions) {
        {
            // Either stop() sees the thread on Qt's display, or the thread sees the stop.
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.onQtDisplay = !shared.stop;
        }
        if (shared.onQtDisplay)
            asked = queryExtensions(qtDisplay, screen) != nullptr;
    }
    dlclose(gl);
    return asked;
}

void run(Shared& shared, const std::string& display, Display* qtDisplay, int screen)
{
    pthread_setname_np(pthread_self(), "gl-preload");
    // Only with Mesa's driver in place: a stack that is missing or not
    // understood is set up by the GUI thread alone, as before.
    const bool setUp = preloadLibraries(shared, display, screen) && setUpGlxOnQtDisplay(shared, qtDisplay, screen);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.setUpQtDisplay = setUp;
    shared.done = true;
    shared.changed.notify_all();
}

} // namespace

namespace gl_stack_preload {

std::vector<std::string> vendorNames(const std::string& serverAnswer)
{
    std::vector<std::string> names;
    size_t from = 0;
    while (from < serverAnswer.size() && names.size() < kVendorLimit) {
        const size_t to = std::min(serverAnswer.find(' ', from), serverAnswer.size());
        const std::string name = serverAnswer.substr(from, to - from);
        from = to + 1;
        if (name.empty() || name.size() > kNameLimit)
            continue;
        bool plain = true;
        for (const char c : name)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (plain)
            names.push_back(name);
    }
    return names;
}

std::string vendorLibrary(const std::string& vendor)
{
    return "libGLX_" + vendor + ".so.0";
}

std::string sharedDriverFile(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    // Names of one file (hard or symbolic links) count together.
    struct File
    {
        std::string path;
        int names = 0;
    };
    std::map<std::pair<dev_t, ino_t>, File> files;
    const std::string suffix = "_dri.so";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        File& file = files[{info.st_dev, info.st_ino}];
        if (file.path.empty() || path < file.path)
            file.path = path;
        ++file.names;
    }
    closedir(dir);
    const File* shared = nullptr;
    for (const auto& entry : files) {
        if (!shared || entry.second.names > shared->names)
            shared = &entry.second;
    }
    if (!shared || (files.size() > 1 && shared->names < 2))
        return {};
    return shared->path;
}

} // namespace gl_stack_preload

struct GlStackPreload::State : Shared
{
};

GlStackPreload::~GlStackPreload()
{
    stop();
}

void GlStackPreload::start()
{
    if (m_state || QGuiApplication::platformName() != QLatin1String("xcb") || !QX11Info::isPlatformX11())
        return;
    const std::string integration = environment("QT_XCB_GL_INTEGRATION");
    // EGL finds its vendor another way; only the GLX road is taken ahead.
    if (integration.empty() || integration == "none" || integration == "xcb_egl")
        return;
    Display* display = QX11Info::display();
    if (!display)
        return;
    m_state = std::make_shared<State>();
    std::shared_ptr<State> state = m_state;
    m_thread = std::thread([state, name = std::string(DisplayString(display)), display, screen = QX11Info::appScreen()] {
        run(*state, name, display, screen);
    });
}

void GlStackPreload::waitUntilReady()
{
    if (!m_state || !m_thread.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->done; });
    }
    m_thread.join();
}

void GlStackPreload::stop()
{
    if (!m_state)
        return;
    if (m_thread.joinable()) {
        bool done = false;
        bool onQtDisplay = false;
        {
            std::unique_lock<std::mutex> lock(m_state->mutex);
            m_state->stop = true;
            done = m_state->changed.wait_for(lock, kEndWait, [this] { return m_state->done; });
            onQtDisplay = m_state->onQtDisplay;
        }
        if (!done && !onQtDisplay) {
            // Still waiting for the server on a connection of its own: left
            // to the end of the process. On Qt's display it must end first.
            m_thread.detach();
            m_state.reset();
            return;
        }
        m_thread.join();
    }
    // The GL library holds what it uses by now; what it did not use goes.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (void* handle : m_state->handles)
        dlclose(handle);
    m_state->handles.clear();
}

std::vector<std::string> GlStackPreload::loadedLibraries() const
{
    if (!m_state)
        return {};
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->loaded;
}

bool GlStackPreload::setUpQtDisplay() const
{
    if (!m_state)
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->setUpQtDisplay;
}
