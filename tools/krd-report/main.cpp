// krd-report: a stored report of the consumption screen, run without a screen.

#include "tools/krd-report/BatchOptions.h"
#include "tools/krd-report/BatchRun.h"

#include <QApplication>
#include <QFont>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The form runs without being shown to anyone: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // stderr is for what the planner must read: the program's own messages,
    // its warnings, and Qt's notes only when QT_LOGGING_RULES asks for them.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv(
            "QT_LOGGING_RULES", "*.debug=false\n*.info=false\n*.warning=false\nkrd.*.warning=true");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KRD"));
    QCoreApplication::setApplicationName(QStringLiteral("krd-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KRD_VERSION));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));

    BatchOptions options;
    QString error;
    QString help;
    if (!BatchOptions::parse(QCoreApplication::arguments(), &options, &error, &help)) {
        std::fprintf(stderr, "krd-report: %s (--help mostra as opções)\n", qPrintable(error));
        return BatchRun::Usage;
    }
    if (!help.isEmpty()) {
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    return BatchRun(options).run();
}
