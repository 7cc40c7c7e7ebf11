/*
 * Checks that a TNotebook finds and activates its pages by name or index, and that an unknown name
 * or an index out of range leaves the active page as it was.
 */
#include "platform/widgets/TNotebook.h"

#include <QTest>

class tst_TNotebook : public QObject
{
    Q_OBJECT
private slots:
    void pagesAreNamedAndChosenByName();
};

void tst_TNotebook::pagesAreNamedAndChosenByName()
{
    TNotebook notebook;
    QCOMPARE(notebook.ActivePage(), QString());
    QWidget *matriz = notebook.AddPage(QStringLiteral("Matriz"));
    QWidget *filial = notebook.AddPage(QStringLiteral("Filial"));
    QCOMPARE(notebook.Pages(), (QStringList { "Matriz", "Filial" }));
    // The first page added becomes active by itself; adding the second does not change that.
    QCOMPARE(notebook.ActivePage(), QStringLiteral("Matriz"));
    QCOMPARE(notebook.currentWidget(), matriz);

    notebook.SetActivePage(QStringLiteral("Filial"));
    QCOMPARE(notebook.PageIndex(), 1);
    QCOMPARE(notebook.currentWidget(), filial);
    notebook.SetActivePage(QStringLiteral("Nenhuma"));
    QCOMPARE(notebook.ActivePage(), QStringLiteral("Filial"));
    // With two pages the valid indexes are 0 and 1, so 7 is ignored and not clamped or treated as
    // none.
    notebook.SetPageIndex(7);
    QCOMPARE(notebook.PageIndex(), 1);
    QCOMPARE(notebook.page(QStringLiteral("Matriz")), matriz);
    QCOMPARE(notebook.page(QStringLiteral("Nenhuma")), nullptr);
}

QTEST_MAIN(tst_TNotebook)
#include "tst_TNotebook.moc"
