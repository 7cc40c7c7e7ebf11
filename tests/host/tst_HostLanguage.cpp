// The host's language: Brazilian Portuguese whatever the process locale,
// unless its options name another; dates, weekdays and Qt's own file dialog
// follow it.

#include "host/HostLanguage.h"
#include "host/HostOptions.h"

#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class tst_HostLanguage : public QObject
{
    Q_OBJECT
private slots:
    void languageOfTheOptions_data();
    void languageOfTheOptions();
    void unknownLanguageIsRefused();
    void datesAndQtDialogsSpeakTheLanguage_data();
    void datesAndQtDialogsSpeakTheLanguage();

private:
    // Shared by all tests and rows, so files written by one row are still there for the next.
    QTemporaryDir m_dir;
};

void tst_HostLanguage::languageOfTheOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setting"); // empty: none
    QTest::addColumn<QString>("language");
    QTest::newRow("default") << QStringList() << QString() << "pt_BR";
    QTest::newRow("setting") << QStringList() << "en_US"
                             << "en_US";
    // Both sources name a language here, and they differ, so the result shows which one was used.
    QTest::newRow("command line wins over the setting")
        << QStringList { "--language", "pt_BR" } << "en_US"
        << "pt_BR";
}

void tst_HostLanguage::languageOfTheOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setting);
    QFETCH(QString, language);
    QSettings settings(m_dir.filePath(QStringLiteral("options.ini")), QSettings::IniFormat);
    // The rows share one file, and QSettings writes its values out when destroyed. Without this,
    // the "en_US" of an earlier row would still be there for a row that wants no setting.
    settings.clear();
    if (!setting.isEmpty())
        settings.setValue(QStringLiteral("language"), setting);
    HostOptions options;
    QString error;
    // The first argument is the program name, as in a real command line; the options follow it.
    QVERIFY2(HostOptions::parse(QStringList { QStringLiteral("krd-host") } + arguments, settings,
                 &options, &error),
        qPrintable(error));
    QCOMPARE(options.language, language);
}

void tst_HostLanguage::unknownLanguageIsRefused()
{
    QSettings settings(m_dir.filePath(QStringLiteral("refused.ini")), QSettings::IniFormat);
    HostOptions options;
    QString error;
    // The settings file is new and empty, so the refused name can only come from the command line.
    QVERIFY(!HostOptions::parse(
        { QStringLiteral("krd-host"), QStringLiteral("--language"), QStringLiteral("klingon") },
        settings, &options, &error));
    QCOMPARE(error,
        QStringLiteral("Idioma desconhecido: \"klingon\" (use, por exemplo, pt_BR ou en_US)."));
}

void tst_HostLanguage::datesAndQtDialogsSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("weekday"); // of 09/03/2026
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("fileName");
    // The ampersand marks the shortcut letter and is part of the label's text, so the expected
    // strings include it.
    QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                          << "seg."
                                          << "Procurar em:"
                                          << "&Nome do arquivo:";
    QTest::newRow("English when asked for") << "en_US"
                                            << "Mon"
                                            << "Look in:"
                                            << "File &name:";
}

// The tests run on a C locale, as a host started by hand may.
void tst_HostLanguage::datesAndQtDialogsSpeakTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, weekday);
    QFETCH(QString, lookIn);
    QFETCH(QString, fileName);
    // Copies the default locale before HostLanguage changes it, for the comparison at the end.
    const QLocale before;
    {
        // Must come before the dialog, whose texts are translated as it is built. The dialog,
        // declared later, is also destroyed first.
        const HostLanguage host(language);
        // A QLocale built without arguments takes the current default. 9 March 2026 is a Monday,
        // hence "seg." or "Mon".
        QCOMPARE(QLocale().toString(QDate(2026, 3, 9), QStringLiteral("ddd")), weekday);
        QFileDialog dialog(nullptr, QString(), m_dir.path());
        // A native dialog would have no QLabel children to look up and would take its texts from
        // the platform instead of from Qt's translations.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), lookIn);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), fileName);
    }
    // Leaving the block has destroyed the HostLanguage object, which must have put the previous
    // default locale back.
    QCOMPARE(QLocale(), before);
}

QTEST_MAIN(tst_HostLanguage)
#include "tst_HostLanguage.moc"
