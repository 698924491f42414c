#pragma once

#include "ui/shell/SingleApplication.h"
#include "ui/shell/StartParam.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The client's application object: the single-instance channel plus the
// shell's own state, the current top-level window and the start parameter of
// this process. A message of a later start brings the window to the front or
// hands its command to the login or the main window.
class CZUApplication : public CSingleApplication
{
    Q_OBJECT

public:
    CZUApplication(int& argc, char** argv);

    // The current top-level window: the login window, later the main
    // window. Guarded: the start-up loop deletes windows as stages end.
    QWidget* topWindow() const { return m_topWindow; }
    void setTopWindow(QWidget* window) { m_topWindow = window; }
    const StartParam& startParam() const { return m_startParam; }

    // Hands this start to the running instance: its joined arguments, or
    // "showActive" without any.
    HandOver handOffToRunningInstance();
    void activateTopWindow();

    // Where onListenErr writes: the log folder's "UI/" level log. A result
    // delivered before the folder is known is written once it is.
    void setUiLogDir(const QString& logDir);

public slots:
    void dealSatartParam(const QString& text);
    void onListenErr(const QString& text);

private:
    QPointer<QWidget> m_topWindow;
    StartParam m_startParam;
    QString m_uiLogDir;
    QString m_pendingListenResult;
};
