/*
 * Holds the one media engine factory and creates engines from it. createMediaBackend() loads the
 * plug-in as long as no factory is set, and the plug-in registers its own through
 * setMediaBackendFactory(). If that yields no engine, the caller gets a substitute that only
 * reports the missing plug-in, so the result is never null.
 */
#include "extras/windows/IMediaBackend.h"

#include "foundation/PluginLoader.h"
#include "foundation/gui/MediaPlugin.h"

#include <QLabel>
#include <QPointer>

namespace {

MediaBackendFactory& backendFactory()
{
    // Built on first use, so it is ready however early a factory is registered.
    static MediaBackendFactory factory;
    return factory;
}

QString missingText()
{
    return QStringLiteral("未安装媒体组件（%1），无法播放").arg(QString::fromLatin1(kMediaPluginFile));
}

// Stands in for the engine when the plug-in is missing.
class CMissingMediaBackend : public IMediaBackend
{
public:
    QWidget* videoWidget() override
    {
        // The label may be deleted by the window that took it; the QPointer then turns null and
        // the next call makes a new one.
        if (!m_label) {
            m_label = new QLabel(missingText());
            m_label->setObjectName(QStringLiteral("missingMediaEngine"));
            m_label->setAlignment(Qt::AlignCenter);
            m_label->setWordWrap(true);
            m_label->setStyleSheet(QStringLiteral("color: white; background: black;"));
        }
        return m_label;
    }
    void play(const QString& file) override
    {
        m_file = file;
        emit error(missingText());
    }
    void play() override { emit error(missingText()); }
    void setPaused(bool) override {}
    void stop() override {}
    void seek(qint64) override {}
    QString file() const override { return m_file; }
    bool isPlaying() const override { return false; }
    bool isPaused() const override { return false; }
    bool isSeekable() const override { return false; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    qreal volume() const override { return m_volume; }
    void setVolume(qreal volume) override { m_volume = volume; }
    void captureFrame() override {}

private:
    QPointer<QLabel> m_label;
    QString m_file;
    qreal m_volume = 1.0;
};

} // namespace

void setMediaBackendFactory(MediaBackendFactory factory)
{
    backendFactory() = std::move(factory);
}

std::unique_ptr<IMediaBackend> createMediaBackend()
{
    if (!backendFactory())
        loadPlugin(QString::fromLatin1(kMediaPluginFile));
    if (backendFactory()) {
        // A factory may also return null, which leads to the substitute below.
        if (std::unique_ptr<IMediaBackend> backend = backendFactory()())
            return backend;
    }
    return std::make_unique<CMissingMediaBackend>();
}
