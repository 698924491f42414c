#include "ui/shell/StartParam.h"

namespace {

const char kSeparator[] = "$#$";

} // namespace

StartParam::StartParam()
{
    initCommandTable();
}

StartParam::StartParam(int argc, char** argv)
{
    initCommandTable();
    parseArguments(argc, argv);
}

StartParam::StartParam(const QString& text)
    : m_text(text)
{
    initCommandTable();
    m_command = commandOf(parts().value(0));
}

void StartParam::initCommandTable()
{
    m_commandTable.clear();
    m_commandTable.insert(QString(), StartNone);
    m_commandTable.insert(QStringLiteral("auth"), StartAuth);
    m_commandTable.insert(QStringLiteral("singleAuth"), StartSingleAuth);
    m_commandTable.insert(QStringLiteral("CloudDiskSearch"), StartCloudDiskSearch);
    m_commandTable.insert(QStringLiteral("logout"), StartLogout);
    m_command = StartNone;
}

int StartParam::commandOf(const QString& word, int defaultCode) const
{
    return m_commandTable.value(word, defaultCode);
}

void StartParam::parseArguments(int argc, char** argv)
{
    QString text;
    for (int i = 1; i < argc; ++i) {
        // The separator only follows a non-empty text: an empty first
        // argument leaves no trace.
        if (!text.isEmpty())
            text += separator();
        const QString word = QString::fromLocal8Bit(argv[i]);
        if (i == 1)
            m_command = commandOf(word);
        text += word;
    }
    m_text = text;
    if (m_command == StartSingleAuth)
        eraseArguments(argc, argv, 3);
}

void StartParam::eraseArguments(int argc, char** argv, int first)
{
    // The process's argument memory is what /proc/<pid>/cmdline shows to the
    // user's other processes; the password is blanked there, byte by byte,
    // keeping the length of the area. volatile: the stores are not dropped
    // as dead.
    for (int i = first; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        for (volatile char* c = argv[i]; *c != '\0'; ++c)
            *c = '\0';
    }
}

void StartParam::clear()
{
    m_text.clear();
    m_command = StartNone;
}

QStringList StartParam::parts() const
{
    return m_text.split(separator(), Qt::KeepEmptyParts);
}

QString StartParam::argument() const
{
    const QStringList pieces = parts();
    return pieces.size() >= 2 ? pieces.at(1) : QString();
}

QString StartParam::separator()
{
    return QString::fromLatin1(kSeparator);
}

QString StartParam::describe() const
{
    const QString word = m_commandTable.key(m_command);
    const int pieces = m_text.isEmpty() ? 0 : parts().size();
    if (m_command == StartNone) {
        // A word of our own (a start without arguments sends "showActive")
        // is safe to name; anything else is counted only.
        const QString first = parts().value(0);
        if (first == QLatin1String("showActive"))
            return QStringLiteral("showActive");
        return QStringLiteral("no command, %1 piece(s)").arg(pieces);
    }
    return QStringLiteral("%1, %2 piece(s)").arg(word).arg(pieces);
}
