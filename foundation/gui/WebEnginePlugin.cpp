#include "foundation/gui/WebEnginePlugin.h"

#include "foundation/PluginLoader.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

#include <utility>

// Qt's own setter of the context that QOpenGLContext::globalShareContext()
// returns; exported by Qt Gui, which uses it for Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QOpenGLContext* g_shareContext = nullptr;
const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
bool g_glOffByDefault = false;
// Windows are made for the raster engine alone until GL is first used.
bool g_rasterUntilGl = false;
bool g_glUsed = false;
std::function<void()>& beforeFirstGl()
{
    static std::function<void()> call;
    return call;
}

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

} // namespace

void drawWithoutGlUnlessAsked()
{
    if (qEnvironmentVariableIsSet(kGlIntegration))
        return;
    qputenv(kGlIntegration, "none");
    g_glOffByDefault = true;
}

void settleGlChoice()
{
    if (!g_glOffByDefault) {
        const QByteArray integration = qgetenv(kGlIntegration);
        if (integration.isEmpty() || integration == "none" || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        g_rasterUntilGl = true;
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
        // A GL host (hostGlContent) is the one native child of its
        // parent: its siblings, and what comes into that parent later,
        // stay drawn by the parent's window.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
        return;
    }
    // The platform picks its GL integration once, on the first question
    // about GL; ask it while the variable is set.
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(kGlIntegration);
    g_glOffByDefault = false;
}

void createWindowWithoutGl(QWidget* window)
{
    if (!window || !window->isWindow() || window->testAttribute(Qt::WA_WState_Created))
        return;
    // The toolkit reads the attribute only when it makes a widget's native
    // window (its QWidgetWindow), which winId() does now: the window is a
    // plain raster surface, and every later window is made as before.
    const bool wasForced = QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    window->winId();
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, wasForced);
}

void setBeforeFirstGl(std::function<void()> call)
{
    beforeFirstGl() = std::move(call);
}

bool glInUse()
{
    return g_glUsed;
}

void ensureGlShareContext()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!g_glUsed) {
        g_glUsed = true;
        if (std::function<void()> call = std::exchange(beforeFirstGl(), nullptr))
            call();
        if (g_rasterUntilGl) {
            g_rasterUntilGl = false;
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
        }
    }
    // As Qt makes it for the attribute: the default format, set even when
    // it could not be created, so the web engine sees that GL is missing.
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    // Gone before the application object, as Qt's own would be.
    qAddPostRoutine(deleteShareContext);
}

void hostGlContent(QWidget* host)
{
    ensureGlShareContext();
    const QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!host || host->isWindow() || host->internalWinId() || !share || !share->isValid())
        return;
    QWindow* window = host->window()->windowHandle();
    if (!window || window->surfaceType() != QSurface::RasterSurface)
        return;
    // Its own native window, made now that windows are made ready for GL;
    // the ancestors stay as they are.
    host->setAttribute(Qt::WA_DontCreateNativeAncestors);
    const bool siblingsKept = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    host->winId();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblingsKept);
}

bool loadWebEnginePlugin(const QString& fileName)
{
    ensureGlShareContext();
    return loadPlugin(fileName);
}
