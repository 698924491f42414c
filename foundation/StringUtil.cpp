#include "foundation/StringUtil.h"

#include <QJsonDocument>
#include <QUrl>

std::wstring utf8ToWString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdWString();
}

std::string wstringToUtf8(const std::wstring& text)
{
    const QByteArray bytes = QString::fromStdWString(text).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string toUtf8String(const std::wstring& text)
{
    return wstringToUtf8(text);
}

std::string intToUtf8(int value)
{
    return std::to_string(value);
}

std::wstring intToWString(int value)
{
    return utf8ToWString(intToUtf8(value));
}

std::wstring int64ToWString(qint64 value)
{
    return std::to_wstring(static_cast<long long>(value));
}

int wstringToInt(const std::wstring& text)
{
    bool ok = false;
    const int value = QString::fromStdWString(text).toInt(&ok, 10);
    return ok ? value : 0;
}

std::string toUpperUtf8(const std::string& text)
{
    const QByteArray bytes = QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUpper().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::wstring toUpperW(const std::wstring& text)
{
    return QString::fromStdWString(text).toUpper().toStdWString();
}

std::wstring replaceAllW(const std::wstring& text, const std::wstring& before, const std::wstring& after)
{
    if (before.empty())
        return text;
    std::wstring result;
    result.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(before, from);
        if (at == std::wstring::npos)
            break;
        result.append(text, from, at - from).append(after);
        from = at + before.size();
    }
    result.append(text, from, std::wstring::npos);
    return result;
}

QString removeWhitespace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result;
}

bool hasSpecialChars(const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': case '>': case '<': case '"': case '\'': case '\n': case '\r':
            return true;
        default:
            break;
        }
    }
    return false;
}

void appendHex(const unsigned char* first, const unsigned char* end, std::string& out)
{
    static const char digits[] = "0123456789abcdef";
    for (const unsigned char* p = first; p != end; ++p) {
        if (*p >= 0x10)
            out.push_back(digits[*p >> 4]);
        out.push_back(digits[*p & 0x0f]);
    }
}

void appendHex(const char* first, const char* end, std::string& out)
{
    appendHex(reinterpret_cast<const unsigned char*>(first), reinterpret_cast<const unsigned char*>(end), out);
}

std::string toHexUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    appendHex(bytes.data(), bytes.data() + bytes.size(), out);
    return out;
}

QString percentEncodeQ(const QString& text)
{
    // QUrl keeps exactly the RFC 3986 unreserved set when no exceptions are given.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::wstring percentEncode(const std::wstring& text)
{
    return percentEncodeQ(QString::fromStdWString(text)).toStdWString();
}

QJsonObject parseJsonObjectUtf8(const std::string& text)
{
    const size_t last = text.rfind('}');
    if (last == std::string::npos || last == 0)
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text.data(), static_cast<int>(last + 1)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject();
    return doc.object();
}

QJsonObject parseJsonObject(const std::wstring& text)
{
    return parseJsonObjectUtf8(wstringToUtf8(text));
}

QJsonObject parseJsonObjectQ(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return parseJsonObjectUtf8(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::string jsonToUtf8(const QJsonObject& object)
{
    // QJsonObject keeps its members sorted by key, so the text is canonical.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString jsonToQString(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::wstring jsonToWString(const QJsonObject& object)
{
    return jsonToQString(object).toStdWString();
}
