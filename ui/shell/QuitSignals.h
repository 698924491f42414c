#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that ask a program to end (SIGTERM, which a desktop session
// sends at log-out, SIGHUP when its terminal goes, SIGINT) turned into a Qt
// signal on the GUI thread, so that the program quits through its normal
// shutdown: windows closed, workers stopped, the database closed. The
// handler only writes the signal's number into a pipe. A second such signal
// while the first is being handled ends the program at once, as it would
// have without this object. One object at a time; it puts the default
// handling back when it goes.
class CQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit CQuitSignals(QObject* parent = nullptr);
    ~CQuitSignals() override;
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};
