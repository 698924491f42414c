#pragma once

// What a fake control records: every call with its arguments as texts, and
// the answers a test has scripted for it.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <list>
#include <map>
#include <string>
#include <vector>

struct RecordedCall
{
    std::string name;
    QStringList args;
};

class CallRecorder
{
public:
    // Every call in order.
    std::vector<RecordedCall> calls;
    // Scalar answers by operation name (a bool, int or text); an operation
    // without one answers its default.
    std::map<std::string, QVariant> answers;

    int count(const std::string& name) const
    {
        int n = 0;
        for (const RecordedCall& call : calls)
            n += call.name == name ? 1 : 0;
        return n;
    }

    // The arguments of the last call of that name; empty when never called.
    QStringList lastArgs(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->name == name)
                return it->args;
        }
        return {};
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : calls)
            out.push_back(call.name);
        return out;
    }

    void clear() { calls.clear(); }

protected:
    void record(const std::string& name, QStringList args = {}) { calls.push_back({name, std::move(args)}); }

    bool answerBool(const std::string& name, bool fallback) const
    {
        auto it = answers.find(name);
        return it == answers.end() ? fallback : it->second.toBool();
    }
    int answerInt(const std::string& name, int fallback) const
    {
        auto it = answers.find(name);
        return it == answers.end() ? fallback : it->second.toInt();
    }
    std::wstring answerText(const std::string& name) const
    {
        auto it = answers.find(name);
        return it == answers.end() ? std::wstring() : it->second.toString().toStdWString();
    }

    // Argument texts.
    static QString arg(const std::wstring& text) { return QString::fromStdWString(text); }
    static QString arg(const QString& text) { return text; }
    static QString arg(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString arg(int value) { return QString::number(value); }
    static QString arg(long long value) { return QString::number(value); }
    static QString arg(const std::list<std::wstring>& list)
    {
        QStringList parts;
        for (const std::wstring& entry : list)
            parts << QString::fromStdWString(entry);
        return parts.join(QLatin1Char(','));
    }
    template <class E>
    static QString kind(E value)
    {
        return QString::number(static_cast<int>(value));
    }
};
