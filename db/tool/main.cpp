// krd-db: creates and migrates the schema, writes the shipped stored reports,
// loads demo data, prints the checksum of the reference data.
#include "db/DataChecksum.h"
#include "db/DbError.h"
#include "db/DemoLoader.h"
#include "db/DemoReports.h"
#include "db/DemoScale.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "platform/data/DatabaseUrl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTextStream>
#include <optional>

namespace {

// The stream is a function-local static, so it is built at the first call and every caller shares
// it and its buffer. Text reaches the terminal or pipe when a line ends with Qt::endl, which
// flushes; a line put together from several calls, like the one in runInit, comes out at its
// closing endl.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Messages about failures go to stderr, so that redirecting the output of checksum to a file
// captures the digest alone.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The command line after parseOptions has checked it. An empty scale means that no demo data was
// asked for, which is how runInit decides whether to stop after the reports.
struct Options
{
    QString command;
    DatabaseUrl url;
    std::optional<DemoScale> scale;
    quint64 seed = 1;
};

// Ends the process with status 2, which tells a bad command line from work that failed (status 1).
// As it does not return, the checks in parseOptions need no else branches. std::exit does not
// unwind the stack, which is harmless here because parseOptions runs before run opens a
// connection.
[[noreturn]] void fail(const QString &message)
{
    err() << "krd-db: " << message << Qt::endl;
    std::exit(2);
}

Options parseOptions(QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates and migrates the database schema and loads demo data.\n\n"
        "Commands:\n"
        "  init      create the schema and the shipped reports on an empty database\n"
        "            (with --demo: and load demo data)\n"
        "  migrate   bring an older schema and its shipped reports up to the current version\n"
        "  checksum  print a SHA-256 over the reference data, in key order"));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("init, migrate or checksum"));
    const QCommandLineOption dbOption(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH or postgresql://USER@HOST:PORT/DB."),
        QStringLiteral("URL"));
    const QCommandLineOption passwordFileOption(QStringLiteral("db-password-file"),
        QStringLiteral("The database password: the first line of this file."),
        QStringLiteral("FILE"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
        QStringLiteral("Load demo data at this scale: small, medium or large."),
        QStringLiteral("SCALE"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the demo data (default 1)."), QStringLiteral("N"),
        QStringLiteral("1"));
    parser.addOptions({ dbOption, passwordFileOption, demoOption, seedOption });
    parser.process(app);

    Options options;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        fail(QStringLiteral("expected one command (init, migrate or checksum); see --help"));
    options.command = positional.first();
    if (!QStringList(
            { QStringLiteral("init"), QStringLiteral("migrate"), QStringLiteral("checksum") })
             .contains(options.command))
        fail(QStringLiteral("unknown command \"%1\" (expected init, migrate or checksum)")
                 .arg(options.command));
    if (!parser.isSet(dbOption))
        fail(QStringLiteral("--db URL is required"));
    options.url = DatabaseUrl::parse(parser.value(dbOption));
    if (!options.url.isValid())
        fail(options.url.errorText());
    QString passwordError;
    if (parser.isSet(passwordFileOption)
        && !options.url.readPasswordFile(parser.value(passwordFileOption), &passwordError))
        fail(passwordError);
    if (parser.isSet(demoOption)) {
        if (options.command != QLatin1String("init"))
            fail(QStringLiteral("--demo goes with init only"));
        options.scale = DemoScale::byName(parser.value(demoOption));
        if (!options.scale)
            fail(QStringLiteral("unknown demo scale \"%1\" (expected %2)")
                     .arg(parser.value(demoOption), DemoScale::names().join(QStringLiteral(", "))));
    }
    bool seedOk = false;
    options.seed = parser.value(seedOption).toULongLong(&seedOk);
    if (!seedOk)
        fail(QStringLiteral("--seed expects a non-negative whole number, not \"%1\"")
                 .arg(parser.value(seedOption)));
    if (parser.isSet(seedOption) && !options.scale)
        fail(QStringLiteral("--seed goes with --demo only"));
    return options;
}

// Adds the shipped reports the database lacks and updates the unedited ones,
// one line per report.
void installReports(QSqlDatabase db)
{
    const DemoReportsInstalled reports = installDemoReports(db);
    for (const QString &report : reports.added)
        out() << "Stored report added: " << report << Qt::endl;
    for (const QString &report : reports.updated)
        out() << "Stored report given the definition shipped today: " << report << Qt::endl;
}

// The order matters: the reports and the demo rows are stored in tables that Migrations::init
// creates first.
void runInit(QSqlDatabase db, const Options &options)
{
    Migrations::init(db);
    out() << "Schema created at version " << Schema::latestVersion() << " on "
          << options.url.redacted() << Qt::endl;
    installReports(db);
    if (!options.scale)
        return;
    const DemoLoader::Report report = DemoLoader::load(db, *options.scale, options.seed);
    out() << "Demo data \"" << options.scale->name << "\" with seed " << options.seed
          << " loaded in " << QString::number(report.seconds, 'f', 2) << " s:";
    // Each pair brings its own leading space, so the summary stays on one line, as in "s: A=3
    // B=12".
    for (const auto &[table, rows] : report.rows)
        out() << ' ' << table << '=' << rows;
    out() << Qt::endl;
}

void runMigrate(QSqlDatabase db, const Options &options)
{
    // Read before migrating, since afterwards the database knows only its new version. Going from
    // 2 to 4, the message takes 2 from here and 4 from a second read.
    const int before = Migrations::currentVersion(db);
    const int applied = Migrations::migrate(db);
    if (applied == 0)
        out() << "Schema of " << options.url.redacted() << " is up to date (version " << before
              << ")" << Qt::endl;
    else
        out() << "Schema of " << options.url.redacted() << " migrated from version " << before
              << " to " << Migrations::currentVersion(db) << Qt::endl;
    // Runs even when no migration was applied, because a shipped report can change without a
    // change of the schema.
    installReports(db);
}

void runChecksum(QSqlDatabase db)
{
    out() << DataChecksum::compute(db) << Qt::endl;
}

// The inner braces destroy the QSqlDatabase handle before removeDatabase is called; with a handle
// still alive, Qt warns that the connection is in use. The result is therefore kept in status and
// returned only after the connection is removed.
int run(const Options &options)
{
    const QString connection = QStringLiteral("krd-db");
    int status = 0;
    {
        QSqlDatabase db = options.url.open(connection);
        try {
            if (options.command == QLatin1String("init"))
                runInit(db, options);
            else if (options.command == QLatin1String("migrate"))
                runMigrate(db, options);
            else
                runChecksum(db);
        } catch (const DbError &error) {
            err() << "krd-db: " << error.message() << Qt::endl;
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the arguments are processed and a database is opened, as Qt loads its SQL
    // drivers as plugins through the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krd-db"));
    const Options options = parseOptions(app);
    try {
        return run(options);
    } catch (const std::exception &error) {
        err() << "krd-db: " << QString::fromStdString(error.what()) << Qt::endl;
        return 1;
    }
}
