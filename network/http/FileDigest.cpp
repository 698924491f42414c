/*
 * Computes an upper-case MD5 over blocks with carriage returns removed. Small files are read from
 * start to end, larger ones one block per stride.
 */
#include "network/http/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

constexpr qint64 kBlockSize = 1024;
constexpr qint64 kWholeFileLimit = 32LL * 1024 * 1024;
constexpr qint64 kSampleStride = 32 * 1024;

// One block as a text-mode read delivers it: carriage returns are dropped and
// the block is filled up to its size from what follows.
QByteArray readTextBlock(QFile& file)
{
    QByteArray block;
    block.reserve(kBlockSize);
    // Dropped bytes are made up by reading on: 1024 bytes with 24 carriage returns leave 1000, so
    // the next pass asks for 24 more. A block is therefore short or empty only when reading yields
    // nothing more.
    while (block.size() < kBlockSize) {
        const QByteArray raw = file.read(kBlockSize - block.size());
        if (raw.isEmpty())
            break;
        for (char c : raw) {
            if (c != '\r')
                block.append(c);
        }
    }
    return block;
}

} // namespace

QString md5File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (size <= kWholeFileLimit) {
        for (;;) {
            const QByteArray block = readTextBlock(file);
            if (block.isEmpty())
                break;
            md5.addData(block);
        }
    } else {
        // A file one byte over 32 MiB gives 1025 samples, at 0, 32768 and so on up to 33554432,
        // the last a single byte at most.
        for (qint64 offset = 0; offset <= size; offset += kSampleStride) {
            if (!file.seek(offset))
                break;
            const QByteArray block = readTextBlock(file);
            if (block.isEmpty())
                break;
            md5.addData(block);
        }
    }
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

std::wstring md5FileW(const std::wstring& path)
{
    return md5File(QString::fromStdWString(path)).toStdWString();
}
