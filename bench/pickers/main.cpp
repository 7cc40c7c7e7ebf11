// Figures of the product picker on the products of the large demo scale (the
// product picker of the consumption screen: last-level products under their
// groups and subgroups, the code column with the product picture, the unit),
// side by side with a plain QSortFilterProxyModel over the same dataset
// model as the reference.
//
//     krd-bench-pickers [--db sqlite:PATH] [--runs N]
//
// Without --db the large demo data are loaded into a temporary SQLite file
// first. Each run measures: opening (the product and group queries and the
// picker until its event loop runs), every keystroke of two searches (a name
// and a group's code, a subgroup's code) typed and erased again (the key and
// the events it leaves, painting included), Space on the first group (all its
// products marked), "Marcar todos" over every row and Ctrl+V of a pasted
// list of a thousand codes. Runs under the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.

#include "bench/common/DemoDatabase.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "services/vrx/MessageSink.h"
#include "services/vrx/PesquisaArvoreMsg.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString productMask = QStringLiteral("99.99.999;0;_");

// The searches typed key by key, then erased: broad first keys, then
// narrowing; a name with its group's code, and a subgroup's code.
const QStringList typedSearches { QStringLiteral("arroz 08"), QStringLiteral("01.01") };

// One step of one run. measurePicker() fills the picker half and measureReference() the other,
// leaving 0 ms and -1 rows in the half that is not theirs; printRuns() joins the two by position
// in the list.
struct Timing
{
    QString step;
    double picker = 0; // ms
    double reference = 0; // ms
    int pickerRows = -1;
    int referenceRows = -1;
};

// Discards what is shown through it, so messages raised during the runs do not appear.
class SilentSink : public MessageSink
{
public:
    void show(Kind, const QString &) override { }
};

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

TADOIBQuery *productQuery(QObject *owner, const QSqlDatabase &db)
{
    auto *query = new TADOIBQuery(owner);
    query->SetDatabase(db);
    query->SQL() = QStringList { QStringLiteral("SELECT P.CDPRODUTO, P.CDARVPROD,"),
        QStringLiteral("       P.NMPRODUTO, P.CDNVPRODUTO, P.SGUNIDADE"),
        QStringLiteral("  FROM PRODUTO P"),
        QStringLiteral(" WHERE (P.CDNVPRODUTO = :P_CDNVPRODUTO)"),
        QStringLiteral("ORDER BY P.CDARVPROD") };
    TDataSet *rows = query->Query();
    rows->AddField(QStringLiteral("CDPRODUTO"), 10)->SetVisible(false);
    TField *code = rows->AddField(QStringLiteral("CDARVPROD"), 20);
    code->SetDisplayLabel(QStringLiteral("Código"));
    code->SetEditMask(productMask);
    rows->AddField(QStringLiteral("NMPRODUTO"), 50)->SetDisplayLabel(QStringLiteral("Nome"));
    rows->AddField(QStringLiteral("CDNVPRODUTO"), 1)->SetVisible(false);
    rows->AddField(QStringLiteral("SGUNIDADE"), 3)->SetDisplayLabel(QStringLiteral("Unidade"));
    return query;
}

TADOIBQuery *groupQuery(QObject *owner, const QSqlDatabase &db)
{
    auto *query = new TADOIBQuery(owner);
    query->SetDatabase(db);
    query->SQL() = QStringList { QStringLiteral("SELECT P.CDARVPROD, P.NMPRODUTO"),
        QStringLiteral("  FROM PRODUTO P"),
        QStringLiteral(" WHERE (P.CDNVPRODUTO < :P_CDNVPRODUTO)"),
        QStringLiteral("ORDER BY P.CDARVPROD") };
    query->Query()->AddField(QStringLiteral("CDARVPROD"), 20);
    query->Query()->AddField(QStringLiteral("NMPRODUTO"), 50);
    return query;
}

// Closing first makes every run execute the query again, so the opening step includes its cost
// instead of reusing rows already read.
void openProducts(TADOIBQuery *query)
{
    query->Close();
    query->ParamByName(QStringLiteral("P_CDNVPRODUTO")).SetAsInteger(3);
    query->Open();
}

// The leaves shown, from the counter "0 marcados · 120 de 19 946 exibidos".
int shownRows(QWidget *dialog)
{
    const QString count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
    return count.section(u'·', 1).section(QStringLiteral(" de "), 0, 0).remove(u' ').toInt();
}

// A buyer's list: every twentieth product's code as shown, one per line.
QString pastedList(TADOIBQuery *products)
{
    QStringList codes;
    TDataSet *rows = products->Query();
    const TField *code = rows->FieldByName(QStringLiteral("CDARVPROD"));
    for (int row = 0; row < rows->RecordCount() && codes.size() < 1000; row += 20) {
        const QString stored = rows->value(row, code->Index()).toString();
        codes.append(stored.left(2) + u'.' + stored.mid(2, 2) + u'.' + stored.mid(4));
    }
    return codes.join(u'\n');
}

// One keystroke where the focus is, and the events it leaves behind.
double timedKey(QWidget *target, const std::function<void()> &press)
{
    Q_UNUSED(target);
    QElapsedTimer clock;
    clock.start();
    press();
    QCoreApplication::processEvents();
    return msSince(clock);
}

QList<std::pair<QString, std::function<void(QWidget *)>>> keystrokes()
{
    QList<std::pair<QString, std::function<void(QWidget *)>>> keys;
    for (const QString &typedSearch : typedSearches) {
        for (const QChar c : typedSearch) {
            keys.append({ QStringLiteral("key \"%1\"").arg(c),
                [c](QWidget *edit) { QTest::keyClick(edit, char(c.unicode())); } });
        }
        for (qsizetype i = typedSearch.size(); i > 0; --i) {
            keys.append({ QStringLiteral("backspace to \"%1\"").arg(typedSearch.left(i - 1)),
                [](QWidget *edit) { QTest::keyClick(edit, Qt::Key_Backspace); } });
        }
    }
    return keys;
}

// A step inside the picker: its time and the rows shown after it.
Timing timedStep(QWidget *dialog, const QString &name, const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    return { name, msSince(clock), 0, shownRows(dialog) };
}

// The picker as the screen opens it; the steps are measured inside its loop.
QList<Timing> measurePicker(TADOIBQuery *query, TADOIBQuery *groups, TDataSource *source)
{
    QList<Timing> timings;
    QElapsedTimer clock;
    clock.start();
    const QString list = pastedList(query);
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        timings.append({ QStringLiteral("open"), msSince(clock), 0, shownRows(dialog) });
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtFiltro"));
        for (const auto &[name, press] : keystrokes())
            timings.append(timedStep(dialog, name, [&] { press(edit); }));
        timings.append(timedStep(dialog, QStringLiteral("Space on group 01"),
            [&] { QTest::keyClick(edit, Qt::Key_Space); }));
        auto *all = dialog->findChild<QPushButton *>(QStringLiteral("btnMarcarTodos"));
        timings.append(timedStep(dialog, QStringLiteral("Marcar todos"),
            [&] { QTest::mouseClick(all, Qt::LeftButton); }));
        QTest::mouseClick(
            dialog->findChild<QPushButton *>(QStringLiteral("btnDesmarcarTodos")), Qt::LeftButton);
        QApplication::clipboard()->setText(list);
        timings.append(timedStep(dialog, QStringLiteral("Ctrl+V of 1 000 codes"),
            [&] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    openProducts(query);
    openProducts(groups);
    QString selection;
    PesquisaArvoreMsg(source, QStringLiteral("CDPRODUTO"), QStringLiteral("CDARVPROD"),
        groups->Query(), QStringLiteral("Produto|-"), selection);
    return timings;
}

// The same steps on a plain filter proxy over the dataset's model.
QList<Timing> measureReference(TADOIBQuery *query)
{
    QList<Timing> timings;
    QElapsedTimer clock;
    clock.start();
    openProducts(query);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *table = new QTableView(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(table);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(query->Query()->model());
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    table->setModel(&proxy);
    table->verticalHeader()->hide();
    QObject::connect(edit, &QLineEdit::textChanged, &proxy,
        [&proxy](const QString &text) { proxy.setFilterFixedString(text); });
    window.resize(640, 480);
    window.show();
    edit->setFocus();
    QCoreApplication::processEvents();
    timings.append({ QStringLiteral("open"), 0, msSince(clock), -1, proxy.rowCount() });
    for (const auto &[name, press] : keystrokes()) {
        const double ms = timedKey(edit, [&] { press(edit); });
        timings.append({ name, 0, ms, -1, proxy.rowCount() });
    }
    timings.append({ QStringLiteral("Space on group 01"), 0, -1, -1, -1 });
    // Marking the shown rows: each row's dataset row through the proxy.
    QList<bool> marks(query->Query()->RecordCount(), false);
    QElapsedTimer markClock;
    markClock.start();
    for (int row = 0; row < proxy.rowCount(); ++row)
        marks[proxy.index(row, 0).data(TDataSet::RowRole).toInt()] = true;
    emit proxy.sourceModel()->dataChanged(proxy.sourceModel()->index(0, 0),
        proxy.sourceModel()->index(proxy.sourceModel()->rowCount() - 1, 0));
    QCoreApplication::processEvents();
    timings.append({ QStringLiteral("Marcar todos"), 0, msSince(markClock), -1, proxy.rowCount() });
    timings.append({ QStringLiteral("Ctrl+V of 1 000 codes"), 0, -1, -1, -1 });
    return timings;
}

void printRuns(const QList<QList<Timing>> &pickerRuns, const QList<QList<Timing>> &referenceRuns)
{
    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3 %4 %5")
               .arg(QStringLiteral("step"), -24)
               .arg(QStringLiteral("picker ms"), 10)
               .arg(QStringLiteral("rows"), 7)
               .arg(QStringLiteral("proxy ms"), 10)
               .arg(QStringLiteral("rows"), 7)
        << Qt::endl;
    const auto best = [](const QList<QList<Timing>> &runs, int step, bool picker) {
        double value = 1e30;
        for (const QList<Timing> &run : runs)
            value = std::min(value, picker ? run.at(step).picker : run.at(step).reference);
        return value;
    };
    // A step the reference has no counterpart for shows "-".
    const auto ms = [](double value) {
        return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 1);
    };
    const auto rows
        = [](int value) { return value < 0 ? QStringLiteral("-") : QString::number(value); };
    const QList<Timing> &first = pickerRuns.first();
    for (int step = 0; step < first.size(); ++step) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(first.at(step).step, -24)
                   .arg(ms(best(pickerRuns, step, true)), 10)
                   .arg(rows(first.at(step).pickerRows), 7)
                   .arg(ms(best(referenceRuns, step, false)), 10)
                   .arg(rows(referenceRuns.first().at(step).referenceRows), 7)
            << Qt::endl;
    }
    out << QStringLiteral("(best of %1 runs; rows: products shown after the step)")
               .arg(pickerRuns.size())
        << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cost of the product picker on the products of the large demo scale."));
    parser.addHelpOption();
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("Database holding the demo data (default: the large scale, loaded into a "
                       "temporary SQLite file)."),
        QStringLiteral("URL"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
        QStringLiteral("Runs of every step (default 3)."), QStringLiteral("N"),
        QStringLiteral("3"));
    parser.addOptions({ dbOption, runsOption });
    parser.process(app);

    QTemporaryDir dir;
    QString url = parser.value(dbOption);
    const QString connection = QStringLiteral("krd-bench-pickers");
    {
        QSqlDatabase db = openBenchDatabase(url, dir, connection);

        SilentSink sink;
        MessageSink::install(&sink);
        QWidget owner;
        TADOIBQuery *query = productQuery(&owner, db);
        TADOIBQuery *groups = groupQuery(&owner, db);
        auto *source = new TDataSource(&owner);
        query->SetDataSource(source);

        QList<QList<Timing>> pickerRuns;
        QList<QList<Timing>> referenceRuns;
        const int runs = qMax(1, parser.value(runsOption).toInt());
        for (int run = 0; run < runs; ++run) {
            pickerRuns.append(measurePicker(query, groups, source));
            referenceRuns.append(measureReference(query));
        }
        printRuns(pickerRuns, referenceRuns);
        MessageSink::install(nullptr);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return 0;
}
