#include "host/ModuleLoader.h"

#include "services/vrx/HandlerGuard.h"
#include "services/vrx/MensErro.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcModules, "krd.host.modules")
} // namespace

using EntryPoint = void (*)();

// The three entry points are addresses inside the library and are valid only until it is unloaded.
// Destroying a QLibrary does not unload it, hence the explicit unload() calls on the failure paths
// and in finalizeAll().
struct ModuleLoader::Package
{
    QString name;
    std::unique_ptr<QLibrary> library;
    EntryPoint initialize = nullptr;
    EntryPoint finalize = nullptr;
    EntryPoint iniProc = nullptr;
};

namespace {

[[noreturn]] void fail(const QString &message)
{
    // The text is stored as UTF-8, the encoding runEntry() assumes when it reads what() back.
    throw std::runtime_error(message.toStdString());
}

// Runs an entry point of a package; an exception other than the library's
// abort becomes one message that names the package.
void runEntry(EntryPoint entry, const QString &what)
{
    // The EAbort handler has to come first: the general ones would turn an abort whose message was
    // already shown into a second message.
    try {
        entry();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        fail(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(e.what())));
    } catch (...) {
        fail(QStringLiteral("%1: erro inesperado.").arg(what));
    }
}

} // namespace

// Made absolute once, so a later change of the working directory does not move the modules folder.
ModuleLoader::ModuleLoader(const QString &modulesDir)
    : m_modulesDir(QDir::cleanPath(QDir(modulesDir).absolutePath()))
{ }

ModuleLoader::~ModuleLoader()
{
    finalizeAll();
}

QString ModuleLoader::invalidNameMessage(const QString &name)
{
    return QStringLiteral("Nome de pacote inválido: \"%1\".").arg(name);
}

QString ModuleLoader::missingPackageMessage(const QString &package, const QString &path)
{
    return QStringLiteral("Pacote \"%1\" não encontrado em %2.").arg(package, path);
}

QString ModuleLoader::missingExportMessage(const QString &package, const QString &symbol)
{
    return QStringLiteral("O pacote \"%1\" não exporta a função \"%2\".").arg(package, symbol);
}

QString ModuleLoader::packageName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QString trimmed = name.trimmed();
    if (!valid.match(trimmed).hasMatch())
        return QString();
    // Brings the prefix to one spelling, so that find() recognizes a package however it was asked
    // for: "pkg_KRD06300" loses four characters and becomes "PKG_KRD06300", the same as
    // "KRD06300". The case of the rest is kept.
    if (trimmed.startsWith(QLatin1String("PKG_"), Qt::CaseInsensitive))
        return QStringLiteral("PKG_") + trimmed.mid(4);
    return QStringLiteral("PKG_") + trimmed;
}

QString ModuleLoader::packagePath(const QString &package) const
{
    return m_modulesDir + QLatin1Char('/') + package + QStringLiteral(".so");
}

ModuleLoader::Package *ModuleLoader::find(const QString &package) const
{
    for (const auto &loaded : m_packages) {
        if (loaded->name == package)
            return loaded.get();
    }
    return nullptr;
}

// An invalid name becomes an empty string, which no loaded package carries, so the answer is
// false.
bool ModuleLoader::isLoaded(const QString &name) const
{
    return find(packageName(name)) != nullptr;
}

QStringList ModuleLoader::loadedPackages() const
{
    QStringList names;
    for (const auto &loaded : m_packages)
        names << loaded->name;
    return names;
}

// Expects a name that already went through packageName(), because it is put into the file path as
// it is. Returns the loaded package or throws, leaving m_packages unchanged on failure.
ModuleLoader::Package &ModuleLoader::load(const QString &package)
{
    if (Package *loaded = find(package))
        return *loaded;

    const QString path = packagePath(package);
    if (!QFileInfo(path).isFile())
        fail(missingPackageMessage(package, m_modulesDir));

    auto candidate = std::make_shared<Package>();
    candidate->name = package;
    candidate->library = std::make_unique<QLibrary>(path);
    // Unresolved symbols then fail the load here instead of a later call.
    candidate->library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!candidate->library->load())
        fail(QStringLiteral("Não foi possível carregar o pacote \"%1\": %2")
                 .arg(package, candidate->library->errorString()));

    // All three symbols are looked up before Initialize runs. The library is unloaded before the
    // throw, so a package that lacks an export does not stay mapped.
    const auto resolve = [&](const char *symbol) {
        auto entry = reinterpret_cast<EntryPoint>(candidate->library->resolve(symbol));
        if (!entry) {
            candidate->library->unload();
            fail(missingExportMessage(package, QString::fromLatin1(symbol)));
        }
        return entry;
    };
    candidate->initialize = resolve("Initialize");
    candidate->finalize = resolve("Finalize");
    candidate->iniProc = resolve("IniProc");

    qCInfo(lcModules).noquote() << "initializing" << path;
    try {
        runEntry(
            candidate->initialize, QStringLiteral("Falha ao iniciar o pacote \"%1\"").arg(package));
    } catch (...) {
        // A package whose Initialize failed is never listed and gets no Finalize; the next attempt
        // to open it starts again from the file.
        candidate->library->unload();
        throw;
    }
    // The reference returned below stays valid when the list grows, since the list stores shared
    // pointers and the Package itself does not move.
    m_packages << candidate;
    return *candidate;
}

void ModuleLoader::open(const QString &name)
{
    const QString package = packageName(name);
    if (package.isEmpty())
        fail(invalidNameMessage(name));
    Package &loaded = load(package);
    runEntry(loaded.iniProc, QStringLiteral("Erro ao abrir a tela do pacote \"%1\"").arg(package));
}

bool ModuleLoader::openGuarded(const QString &name) noexcept
{
    return vrx::guard([&] { open(name); });
}

void ModuleLoader::finalizeAll()
{
    // Each package leaves the list before its Finalize runs, so a second call, such as the
    // destructor's after an explicit one, finds nothing to repeat. A Finalize that throws is
    // logged and the remaining packages still get their turn.
    while (!m_packages.isEmpty()) {
        const std::shared_ptr<Package> package = m_packages.takeLast();
        qCInfo(lcModules).noquote() << "finalizing" << package->name;
        try {
            package->finalize();
        } catch (const std::exception &e) {
            qCWarning(lcModules).noquote()
                << "Finalize of" << package->name << "failed:" << e.what();
        } catch (...) {
            qCWarning(lcModules).noquote() << "Finalize of" << package->name << "failed";
        }
        if (!package->library->unload())
            qCWarning(lcModules).noquote()
                << "cannot unload" << package->name << ":" << package->library->errorString();
    }
}
