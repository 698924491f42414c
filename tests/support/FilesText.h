#pragma once

// What a folder holds as text: every file below it, read whole and joined.
// For the tests that look through everything the program logged for a line
// that must, or must never, be there.
//
//   QString logged;
//   ASSERT_TRUE(readEveryFileUnder(logs.path(), logged));

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QString>

inline ::testing::AssertionResult readEveryFileUnder(const QString& dir, QString& text)
{
    text.clear();
    QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            return ::testing::AssertionFailure() << "cannot read " << file.fileName().toStdString();
        text += QString::fromUtf8(file.readAll());
    }
    return ::testing::AssertionSuccess();
}
