/*
 * Switches the program's start at login on and off by writing or removing one desktop entry in the
 * autostart folder, and reads that entry back to tell the current state. No state is cached: both
 * directions work on the path from desktopFilePath, so a change made by another program shows at
 * the next isEnabled. Values pass through the escaping helpers before they are written.
 */
#include "platform/XdgAutoStart.h"

#include "foundation/Log.h"
#include "foundation/SafeFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString kAutoStartLogTag = QStringLiteral("autostart");

// A value of type string in a desktop entry: backslash and control characters escaped.
QString escapeValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line: always quoted, with the characters that are
// special inside quotes escaped, and '%' doubled so it is no field code.
QString quoteExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        // For example, /opt/a$b 5% becomes "/opt/a\$b 5%%", with the quotes as part of the result.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

bool hasControlCharacters(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

// The entry name becomes a file name in desktopFilePath, hence safeFileName. An empty autoStartDir
// stands for the user's own autostart folder.
CXdgAutoStart::CXdgAutoStart(const QString& entryName, const QString& displayName,
                             const QString& executable, const QString& autoStartDir)
    : m_entryName(safeFileName(entryName))
    , m_displayName(displayName)
    , m_executable(executable)
    , m_dir(autoStartDir)
{
}

CXdgAutoStart CXdgAutoStart::forThisProgram(const QString& displayName, const QString& autoStartDir)
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("velta");
    // Without an application object there is no program path; the entry then
    // cannot be switched on, which setEnabled reports.
    const QString executable =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return CXdgAutoStart(name, displayName, executable, autoStartDir);
}

QString CXdgAutoStart::desktopFilePath() const
{
    QString dir = m_dir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    return QDir(dir).filePath(m_entryName + QStringLiteral(".desktop"));
}

bool CXdgAutoStart::isEnabled() const
{
    QFile file(desktopFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inEntry = false;
    QString exec;
    bool hidden = false;
    bool disabled = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Keys count only inside this group; a following group, such as one for an action, may
            // have an Exec of its own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            disabled = value == QLatin1String("false");
    }
    // The file alone is not enough: an entry can stay in place and be switched off by Hidden=true
    // or X-GNOME-Autostart-enabled=false. If a key is repeated, its last value counts.
    return !exec.isEmpty() && !hidden && !disabled;
}

bool CXdgAutoStart::setEnabled(bool on) const
{
    const QString path = desktopFilePath();
    if (!on) {
        // exists follows a symbolic link and is false for one whose target is gone, so the link is
        // tested separately. An entry that is already absent counts as switched off.
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
            if (!QFile::remove(path)) {
                writeErrorLogQ(kAutoStartLogTag, QStringLiteral("cannot remove %1").arg(path));
                return false;
            }
        }
        return true;
    }

    // Checked before the folder is made or the file is touched, so a refused call leaves an
    // earlier entry as it was.
    if (m_executable.isEmpty() || hasControlCharacters(m_executable)) {
        writeErrorLogQ(kAutoStartLogTag, QStringLiteral("no usable program path to start"));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        writeErrorLogQ(kAutoStartLogTag, QStringLiteral("cannot create the folder of %1").arg(path));
        return false;
    }
    QString name = m_displayName.trimmed();
    if (name.isEmpty())
        name = m_entryName;
    // The three values go into one arg call, which replaces the markers in a single pass; with
    // chained calls a "%2" inside the display name would be taken for a marker. Exec is escaped
    // twice, first as a quoted argument and then as a string value, so a "$" in the path ends up
    // as "\\$" in the file.
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2\n"
                                           "Icon=%3\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(escapeValue(name), escapeValue(quoteExecArgument(m_executable)),
                                     escapeValue(m_entryName));
    QSaveFile file(path);
    const QByteArray bytes = content.toUtf8();
    // QSaveFile writes to a temporary file and puts it in place at commit. After a failed or short
    // write the function returns without committing, and an earlier entry stays whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        writeErrorLogQ(kAutoStartLogTag, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
