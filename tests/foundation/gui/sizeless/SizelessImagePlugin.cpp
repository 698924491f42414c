// A stand-in image reader that, like some installed plug-ins (run-length and
// container formats), cannot tell a picture's size without decoding it. Its
// pictures are the text "SIZELESS <width> <height>"; it decodes them into a
// one-bit picture of that size, so a reading that asks it gets a picture.
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QIODevice>
#include <QList>

namespace {

const QByteArray kMagic("SIZELESS ");

class SizelessHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!device() || !device()->peek(kMagic.size()).startsWith(kMagic))
            return false;
        setFormat("sizeless");
        return true;
    }

    bool read(QImage* image) override
    {
        const QList<QByteArray> words = device()->readAll().simplified().split(' ');
        if (words.size() != 3)
            return false;
        *image = QImage(words.at(1).toInt(), words.at(2).toInt(), QImage::Format_Mono);
        if (image->isNull())
            return false;
        image->fill(1);
        return true;
    }
};

} // namespace

class SizelessImagePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "sizeless.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "sizeless")
            return CanRead;
        if (!format.isEmpty() || !device || !device->isOpen())
            return {};
        return device->peek(kMagic.size()).startsWith(kMagic) ? CanRead : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new SizelessHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("sizeless") : format);
        return handler;
    }
};

#include "SizelessImagePlugin.moc"
