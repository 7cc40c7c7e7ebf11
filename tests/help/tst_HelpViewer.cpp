/*
 * Exercises the help window through its static entry point: finding a topic file, showing it,
 * reusing the open window, closing it, and refusing topics that are missing or badly named.
 * KRD_HELP_DIR steers the lookup, and both it and the current viewer are process-wide state. Hence
 * init sets the variable before each test, and cleanup removes the viewer and the variable after
 * it.
 */
#include "platform/help/HelpError.h"
#include "platform/help/HelpViewer.h"
#include "tests/common/TestPaths.h"

#include <QTextBrowser>
#include <QtTest>

class tst_HelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shippedTopicOpens();
    void secondTopicReusesWindowAndEscapeCloses();
    void missingTopicIsNamed();
    void nameThatIsNoPlainNameIsRefused_data();
    void nameThatIsNoPlainNameIsRefused();

private:
    // Created once with the test object and shared by its tests, then deleted along with its
    // contents when that object is destroyed.
    QTemporaryDir m_dir;
};

void tst_HelpViewer::init()
{
    qputenv("KRD_HELP_DIR", QFile::encodeName(TestPaths::sourceDir() + QStringLiteral("/help")));
}

void tst_HelpViewer::cleanup()
{
    // Also covers tests that left no viewer, since deleting a null pointer does nothing.
    delete HelpViewer::current();
    qunsetenv("KRD_HELP_DIR");
}

void tst_HelpViewer::shippedTopicOpens()
{
    HelpViewer *viewer = HelpViewer::showTopic(QStringLiteral("Krdhelp.hlp"), 12300800);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Ajuda - Pesquisa de Consumo de Produtos"));
    const QString text = viewer->browser()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("F6 ou F9")));
    QVERIFY(text.contains(QStringLiteral("Tipo de Consumo")));
    QVERIFY(viewer->topicFile().endsWith(QStringLiteral("/help/Krdhelp/12300800.html")));
}

void tst_HelpViewer::secondTopicReusesWindowAndEscapeCloses()
{
    // The path follows from the names passed to showTopic: help file Outra.hlp with context 7
    // leads to Outra/7.html.
    QDir(m_dir.path()).mkpath(QStringLiteral("Outra"));
    QFile topic(m_dir.filePath(QStringLiteral("Outra/7.html")));
    QVERIFY(topic.open(QIODevice::WriteOnly));
    topic.write("<html><head><title>Sete</title></head><body>Tópico sete</body></html>");
    topic.close();
    HelpViewer *first = HelpViewer::showTopic(QStringLiteral("Krdhelp.hlp"), 12300800);
    // Changed while the first window is open, so the second topic is found only if the folder is
    // read again for that call.
    qputenv("KRD_HELP_DIR", QFile::encodeName(m_dir.path()));
    HelpViewer *second = HelpViewer::showTopic(QStringLiteral("Outra.hlp"), QStringLiteral("7"));
    QCOMPARE(second, first);
    QCOMPARE(second->windowTitle(), QStringLiteral("Ajuda - Sete"));

    // QPointer turns null when the viewer is destroyed, whereas `second` would dangle. The
    // visibility check right after Escape relies on deletion waiting for the event loop, which
    // QTRY_VERIFY then runs.
    QPointer<HelpViewer> open(second);
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(!second->isVisible());
    QTRY_VERIFY(open.isNull()); // deleted once closed
}

void tst_HelpViewer::missingTopicIsNamed()
{
    try {
        HelpViewer::showTopic(QStringLiteral("Krdhelp.hlp"), 999);
        // Reached only when showTopic returns without throwing.
        QFAIL("a missing topic should be refused");
    } catch (const HelpError &error) {
        QCOMPARE(error.message(),
            QStringLiteral(
                "O tópico de ajuda 999 de Krdhelp.hlp não foi encontrado (procurado em %1).")
                .arg(HelpViewer::helpFolders().join(QStringLiteral(", "))));
    }
    // A refused topic must not leave a window behind.
    QVERIFY(!HelpViewer::current());
}

void tst_HelpViewer::nameThatIsNoPlainNameIsRefused_data()
{
    // Column names and types must match the QFETCH calls in the test, which runs once for each
    // row.
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<QString>("context");
    QTest::newRow("folder climbing in the file") << "../Krdhelp.hlp"
                                                 << "12300800";
    QTest::newRow("folder in the file") << "help/Krdhelp.hlp"
                                        << "12300800";
    QTest::newRow("folder climbing in the context") << "Krdhelp.hlp"
                                                    << "../Krdhelp/12300800";
    QTest::newRow("blank file") << ""
                                << "12300800";
}

void tst_HelpViewer::nameThatIsNoPlainNameIsRefused()
{
    QFETCH(QString, helpFile);
    QFETCH(QString, context);
    try {
        HelpViewer::showTopic(helpFile, context);
        QFAIL("the name should be refused");
    } catch (const HelpError &error) {
        // The message repeats both names as passed, so the blank file row expects empty quotes.
        // The two-argument arg() fills both places in one pass, leaving any %2 inside the first
        // name untouched.
        QCOMPARE(error.message(),
            QStringLiteral(
                "Ajuda indisponível: o arquivo de ajuda \"%1\" ou o tópico \"%2\" não é válido.")
                .arg(helpFile, context));
    }
}

QTEST_MAIN(tst_HelpViewer)
#include "tst_HelpViewer.moc"
