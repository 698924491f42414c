#include "foundation/gui/PngFileReader.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QtPlugin>

#include <memory>

namespace {

// Set while the program's reader asks Qt's: the plug-in steps aside then, so
// the inner reader gets Qt's own PNG reader instead of this one again.
thread_local int t_insideReader = 0;

struct InsideReader
{
    InsideReader() { ++t_insideReader; }
    ~InsideReader() { --t_insideReader; }
    InsideReader(const InsideReader&) = delete;
    InsideReader& operator=(const InsideReader&) = delete;
};

class CPngFileHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        // Once reading has begun the device has moved past the signature.
        if (!m_reader && (!device() || !device()->isReadable() || device()->peek(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)))
            return false;
        setFormat("png");
        return true;
    }

    bool read(QImage* image) override
    {
        const InsideReader inside;
        *image = reader().read();
        return !image->isNull();
    }

    // The size and pixel format without reading the picture; clipping and
    // scaling are left to the outer reader, which does them after the read.
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }

    QVariant option(ImageOption option) const override
    {
        const InsideReader inside;
        if (option == Size)
            return reader().size();
        if (option == ImageFormat)
            return int(reader().imageFormat());
        return QVariant();
    }

private:
    QImageReader& reader() const
    {
        if (!m_reader) {
            m_reader = std::make_unique<QImageReader>(device(), QByteArray("png"));
            m_reader->setAutoDetectImageFormat(false);
        }
        return *m_reader;
    }

    mutable std::unique_ptr<QImageReader> m_reader;
};

} // namespace

class CPngFilePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "PngFileReader.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        Q_UNUSED(device);
        return format == "png" && t_insideReader == 0 ? CanRead : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new CPngFileHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Made by moc for the plug-in class, as for any plug-in linked in.
extern const QStaticPlugin qt_static_plugin_CPngFilePlugin();

void readPngFilesByName()
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_CPngFilePlugin());
        return true;
    }();
    Q_UNUSED(registered);
}

#include "PngFileReader.moc"
