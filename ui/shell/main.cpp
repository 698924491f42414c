// The client's entry point. Until the application shell exists it reports its
// version and exits.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTA_VERSION));
    QTextStream(stdout) << "velta " << VELTA_VERSION << '\n';
    return 0;
}
