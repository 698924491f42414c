#pragma once

#include "ui/kit/Label.h"

class QMovie;

// A label that plays an animation, such as a loading spinner. The movie
// belongs to its parent object, not to the control.
//
// A started animation advances only while the control is on screen: hidden
// (itself, with a window or a page around it, or minimised) it is paused on
// its frame and resumes when shown again, so a spinner waiting in a hidden
// part of a window costs no timer and no wake-up.
class CGifControl : public CLabel
{
    Q_OBJECT

public:
    CGifControl(const QString& fileName, const QByteArray& format, QObject* movieParent);
    explicit CGifControl(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The picture is read when the control first plays it on the screen, or
    // when its movie is asked for (a spinner of a window that shows it only
    // later costs nothing at the start).
    void setFileName(const QString& fileName);
    void start();
    // Stops on the current frame; hides the control when asked.
    void stop(bool hide);
    QMovie* movie() const;
    // Started and not stopped since, whether or not it advances now.
    bool isPlaying() const { return m_playing; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void watchMovie();
    // Runs the movie when it is playing and shown, pauses it otherwise.
    void follow();

    // Hands the movie the picture set last, if it has not had it yet.
    void takePendingFile() const;

    QMovie* m_movie = nullptr;
    QString m_pendingFile;
    mutable bool m_filePending = false;
    bool m_playing = false;
    bool m_onScreen = false;
};
