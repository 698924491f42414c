/*
 * Stands in for a media engine in player tests. A command appends a line to calls and updates
 * plain fields, and the play, pause and stop commands emit their signals before they return, so a
 * test can check the result at once without an event loop. No clock runs: the position moves only
 * through seek.
 */
#pragma once

// A media engine that plays nothing: it records what the player asks and
// answers with the signals a real engine would send.

#include "extras/windows/IMediaBackend.h"

#include <QStringList>
#include <QWidget>

class FakeMediaBackend : public IMediaBackend
{
public:
    FakeMediaBackend() : m_video(new QWidget) {}
    ~FakeMediaBackend() override
    {
        // A parent widget deletes its children, so the video widget is deleted here only while
        // nothing has taken it over.
        if (!m_video->parent())
            delete m_video;
    }

    QWidget* videoWidget() override { return m_video; }
    void play(const QString& file) override
    {
        calls << "play:" + file;
        m_file = file;
        m_playing = true;
        m_paused = false;
        // The fields are set first, so a slot that asks isPlaying() or file() sees the new state.
        emit durationChanged(durationMs);
        emit started();
    }
    void play() override
    {
        calls << "play";
        m_playing = true;
        m_paused = false;
        emit started();
    }
    void setPaused(bool paused) override
    {
        calls << (paused ? "pause" : "resume");
        m_paused = paused;
        // The parameter hides the signal of the same name, hence this->.
        emit this->paused(paused);
    }
    void stop() override
    {
        calls << "stop";
        // Pausing leaves m_playing set, so stopping a paused file still emits stopped; a second
        // stop is recorded but emits nothing.
        const bool was = m_playing;
        m_playing = false;
        m_paused = false;
        if (was)
            emit stopped();
    }
    void seek(qint64 ms) override
    {
        calls << "seek:" + QString::number(ms);
        m_position = ms;
    }
    QString file() const override { return m_file; }
    bool isPlaying() const override { return m_playing; }
    bool isPaused() const override { return m_paused; }
    bool isSeekable() const override { return true; }
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return durationMs; }
    qreal volume() const override { return m_volume; }
    void setVolume(qreal v) override
    {
        calls << "volume:" + QString::number(v);
        m_volume = v;
    }

    void captureFrame() override { calls << "capture"; }

    QStringList calls;
    qint64 durationMs = 90000;

private:
    QWidget* m_video;
    QString m_file;
    bool m_playing = false;
    bool m_paused = false;
    qint64 m_position = 0;
    qreal m_volume = 1.0;
};
