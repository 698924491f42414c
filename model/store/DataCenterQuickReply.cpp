// The account's quick-reply phrases: in memory, and in "QuickReply.txt" so
// they are there before the server answers.
#include "model/store/DataCenter.h"

#include "foundation/FileUtil.h"
#include "foundation/StringUtil.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

const QChar kSeparator = QLatin1Char('|');

} // namespace

QString CDataCenter::quickReplyPath() const
{
    const std::wstring dir = accountDirectory();
    return dir.empty() ? QString() : QString::fromStdWString(dir) + QStringLiteral("QuickReply.txt");
}

void CDataCenter::loadQuickReplies(CQuickReply& out)
{
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        current = !m_quickReply.md5.empty();
        if (current)
            out.copy(m_quickReply);
    }
    if (current)
        return;

    // Read outside the lock; the file belongs to the account logged in now.
    CQuickReply read;
    const QString path = quickReplyPath();
    std::wstring text;
    if (!path.isEmpty() && readTextFile(path.toStdWString(), text)) {
        const QJsonObject object = parseJsonObject(text);
        read.md5 = object.value(QStringLiteral("md5")).toString().toStdWString();
        const QString values = object.value(QStringLiteral("values")).toString();
        // An empty text is no phrase at all, not one empty phrase.
        if (!values.isEmpty())
            read.values = values.split(kSeparator, Qt::KeepEmptyParts);
    }

    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_quickReply.md5.empty())
        m_quickReply.copy(read);
    out.copy(m_quickReply);
}

bool CDataCenter::saveQuickReplies(const CQuickReply& replies, QString* error)
{
    // "|" separates the phrases in the file: a phrase holding it would come
    // back as two. Refuse the list rather than change what the user wrote.
    for (const QString& phrase : replies.values) {
        if (phrase.contains(kSeparator)) {
            if (error)
                *error = QCoreApplication::translate("CDataCenter", "快捷回复不能包含字符“|”：%1").arg(phrase);
            return false;
        }
    }

    QJsonObject object;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_quickReply.copy(replies);
        object.insert(QStringLiteral("md5"), QString::fromStdWString(m_quickReply.md5));
        object.insert(QStringLiteral("values"), m_quickReply.values.join(kSeparator));
    }
    const QString path = quickReplyPath();
    if (path.isEmpty() || !writeTextFile(path.toStdWString(), jsonToWString(object))) {
        if (error)
            *error = QCoreApplication::translate("CDataCenter", "快捷回复保存失败：%1").arg(path);
        return false;
    }
    return true;
}
