#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;

// Loads screen packages (shared libraries named PKG_<CODE>.so in the modules
// folder) and runs their entry points: Initialize once when the package is
// loaded, IniProc each time the screen is opened, Finalize at shutdown. The
// three are `extern "C" void()` exports; a package lacking one is refused
// before anything of it runs.
class ModuleLoader
{
public:
    explicit ModuleLoader(const QString &modulesDir);
    ~ModuleLoader(); // finalizeAll()

    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    QString modulesDir() const { return m_modulesDir; }

    // "KRD06300" or "PKG_KRD06300" gives "PKG_KRD06300"; a name that is not
    // made of letters, digits and underscores gives an empty string, so that
    // no name can reach outside the modules folder.
    static QString packageName(const QString &name);
    QString packagePath(const QString &package) const;

    // Opens the screen of package `name` (see packageName()): loads it and
    // runs its Initialize the first time, then calls its IniProc. Throws
    // std::runtime_error with the user message when the package is missing,
    // lacks an export, or its Initialize or IniProc fails; EAbort (a message
    // already shown) passes through unchanged.
    void open(const QString &name);
    // open() inside the library's handler guard: failures go to the message
    // sink. Returns true when the screen opened.
    bool openGuarded(const QString &name) noexcept;

    bool isLoaded(const QString &name) const;
    QStringList loadedPackages() const; // in load order

    // Runs Finalize of every loaded package, the last loaded first, then
    // unloads them. The packages' widgets must be deleted before this.
    void finalizeAll();

    static QString invalidNameMessage(const QString &name);
    static QString missingPackageMessage(const QString &package, const QString &path);
    static QString missingExportMessage(const QString &package, const QString &symbol);

private:
    struct Package;
    Package *find(const QString &package) const;
    Package &load(const QString &package);

    QString m_modulesDir;
    QList<std::shared_ptr<Package>> m_packages;
};
