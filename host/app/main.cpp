#include "host/HostApplication.h"
#include "host/HostLanguage.h"
#include "host/MainWindow.h"
#include "host/MessageBoxSink.h"
#include "host/SignalQuitter.h"
#include "platform/widgets/ScreenFonts.h"

#include <QApplication>
#include <QFont>
#include <QSettings>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KRD"));
    QCoreApplication::setApplicationName(QStringLiteral("krd-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KRD_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("KRD"));
    substituteScreenFonts();

    MessageBoxSink sink;
    MessageSink::install(&sink);

    QSettings settings;
    HostOptions options;
    QString error;
    QString help;
    if (!HostOptions::parse(QCoreApplication::arguments(), settings, &options, &error, &help)) {
        std::fprintf(stderr, "krd-host: %s\n", qPrintable(error));
        return 2;
    }
    if (!help.isEmpty()) {
        std::fputs(qPrintable(help), stdout);
        return 0;
    }

    // Dates, weekdays and Qt's own texts (file dialogs, dialog buttons) in the
    // host's language, whatever the process locale.
    const HostLanguage language(options.language);

    SignalQuitter quitter;
    // exit(), not quit(): a signal ends the host even when a window would refuse to close.
    // Before the main loop runs (login, start-up) exit() does nothing: the
    // quitter closes the dialogs and the steps below see quitting().
    // A screen at work is asked to stop first; the host ends once it has ended, and
    // its shutdown then closes the screens (which removes their plans).
    QObject::connect(&quitter, &SignalQuitter::quitRequested, &app,
        [&app] { SignalQuitter::quitWhenIdle(&app, [] { QCoreApplication::exit(0); }); });

    int status = 0;
    {
        HostApplication host(options);
        switch (host.start(&error)) {
        case HostApplication::StartResult::Cancelled:
            break;
        case HostApplication::StartResult::Failed:
            std::fprintf(stderr, "krd-host: %s\n", qPrintable(error));
            std::fflush(stderr);
            if (!quitter.quitting())
                sink.show(MessageSink::Kind::Error, error);
            status = 1;
            break;
        case HostApplication::StartResult::Started:
            if (quitter.quitting())
                break;
            sink.setParentWindow(host.mainWindow());
            host.showMainWindow(); // may show a box (the screen of --open failed)
            if (!quitter.quitting())
                status = QApplication::exec();
            break;
        }
    }
    MessageSink::install(nullptr);
    return status;
}
