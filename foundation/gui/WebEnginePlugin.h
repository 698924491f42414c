#pragma once

#include <QString>

#include <functional>

class QWidget;

// The web engine composes its pages with GL contexts that share textures
// with one global context of the application. Qt makes that context at the
// start when asked (Qt::AA_ShareOpenGLContexts), but then every start pays
// for a GL context (a few MiB with software rendering) that only the web
// pages use. The program instead makes it here, before the first plug-in
// that holds the web engine is loaded: the web engine finds it in place, as
// if it had been made at the start.

// Windows are drawn without GL unless the user's environment names a GL
// integration (QT_XCB_GL_INTEGRATION): the first window would otherwise
// bring the whole GL stack (some 45 MiB resident with software rendering),
// which nothing but the web pages uses, and they compose in software
// without it. Before the application object exists.
void drawWithoutGlUnlessAsked();
// After the application object exists: the platform reads the choice now,
// and the programs started later inherit the user's environment, not it.
// When the user named a GL integration (X11), windows are still made as
// windows the raster engine alone draws until GL is first used (the global
// share context, ensureGlShareContext): none of them waits for the GL stack
// on its way to the screen, and GL is set up only for the web pages, the
// one thing that draws with it. From then on windows are made as Qt makes
// them, ready for GL children (the web engine's own pop-ups among them).
void settleGlChoice();

// Called once, on the GUI thread, right before GL is first used; the shell
// waits there for the GL stack it loads on another thread (GlStackPreload),
// so that the two never set up GL for the display side by side.
void setBeforeFirstGl(std::function<void()> call);
// Whether GL was used already (the global share context was made).
bool glInUse();

// Makes the native window of a top-level widget now, as a window the raster
// engine alone draws: no GL-capable visual is asked for it, so with a GL
// integration named its first frame does not wait for the GL stack (which
// Qt otherwise sets up for every widget window, to be ready for GL children
// that may come). GL content (a QOpenGLWidget, a QQuickWidget, a web
// view) shows in such a window only in a host made for it (hostGlContent);
// put there directly it would draw nothing. Nothing happens for a window
// that has its native window already or is not a top-level one. From the
// GUI thread, before the first show.
void createWindowWithoutGl(QWidget* window);

// Makes the global share context, as Qt does at the start, unless there is
// one already. Once only, from the GUI thread after the application object
// exists. If GL is not available the context stays invalid and the web
// engine composes its pages in software.
void ensureGlShareContext();

// Before GL content (a web view) is put into host, a widget inside a
// window: GL is made ready (ensureGlShareContext), and when host's window
// was made for the raster engine alone while GL works, host becomes a
// native child window of its own, made ready for GL, so the content shows
// while the rest of the window goes on drawing as before. Nothing else
// changes; from the GUI thread.
void hostGlContent(QWidget* host);

// loadPlugin (foundation/PluginLoader.h) of a plug-in that holds the web
// engine, with the share context made first.
bool loadWebEnginePlugin(const QString& fileName);
