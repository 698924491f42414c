#include "foundation/gui/WebEnginePlugin.h"

#include "foundation/PluginLoader.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWidget>

// Qt's own setter of the context that QOpenGLContext::globalShareContext()
// returns; exported by Qt Gui, which uses it for Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QOpenGLContext* g_shareContext = nullptr;
const char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";
bool g_glOffByDefault = false;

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
    if (!g_glOffByDefault)
        return;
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

void ensureGlShareContext()
{
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // As Qt makes it for the attribute: the default format, set even when
    // it could not be created, so the web engine sees that GL is missing.
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    // Gone before the application object, as Qt's own would be.
    qAddPostRoutine(deleteShareContext);
}

bool loadWebEnginePlugin(const QString& fileName)
{
    ensureGlShareContext();
    return loadPlugin(fileName);
}
