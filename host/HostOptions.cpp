#include "host/HostOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QSettings>

namespace {

// One value: the command line when given, else the settings, else `fallback`.
QString pick(const QCommandLineParser &parser, const QCommandLineOption &option,
    const QSettings &settings, const QString &key, const QString &fallback = QString())
{
    // An option that is given wins even when its value is empty, so --operator "" overrides a
    // stored operator code. Likewise a key stored with an empty value yields empty text, since the
    // fallback serves only a missing key.
    if (parser.isSet(option))
        return parser.value(option).trimmed();
    return settings.value(key, fallback).toString().trimmed();
}

} // namespace

bool HostOptions::parseServerAddress(const QString &given, QString *host, int *port, bool *tls)
{
    QString text = given;
    bool secure = false;
    if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        secure = true;
        text = text.mid(8);
    } else if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        text = text.mid(7);
    }
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Index -1 means no colon and 0 means no host, as in ":8063"; a colon in last place means no
    // port, as in "host:".
    if (colon <= 0 || colon == text.size() - 1)
        return false;
    bool ok = false;
    const int value = text.mid(colon + 1).toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    QString name = text.left(colon);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // Catches what is left of a longer URL: "host/path:80" has a valid port but a slash in its
    // name. "[]:80" fails too, being empty once its brackets are gone.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(' ')))
        return false;
    *host = name;
    *port = value;
    if (tls)
        *tls = secure;
    return true;
}

bool HostOptions::parse(const QStringList &arguments, QSettings &settings, HostOptions *options,
    QString *error, QString *helpText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "KRD: aplicação principal (janela MDI, sessão do operador, módulos de tela)."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Banco de dados: sqlite:ARQUIVO ou postgresql://USUARIO@HOST:PORTA/BANCO."),
        QStringLiteral("URL"));
    const QCommandLineOption server(QStringLiteral("server"),
        QStringLiteral("Servidor de aplicação: HOST:PORTA, ou https://HOST:PORTA para uma conexão "
                       "segura (padrão 127.0.0.1:8063)."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption serverCa(QStringLiteral("server-ca"),
        QStringLiteral("Arquivo PEM com os certificados em que confiar para o servidor de "
                       "aplicação (padrão: os do sistema)."),
        QStringLiteral("FILE"));
    const QCommandLineOption oper(
        QStringLiteral("operator"), QStringLiteral("Código do operador."), QStringLiteral("CODE"));
    const QCommandLineOption branch(QStringLiteral("branch"),
        QStringLiteral("Código da filial corrente."), QStringLiteral("CODE"));
    const QCommandLineOption single(
        QStringLiteral("single-branch"), QStringLiteral("Módulo de uma só filial."));
    const QCommandLineOption open(QStringLiteral("open"),
        QStringLiteral("Tela a abrir ao iniciar, por exemplo KRD06300."), QStringLiteral("NAME"));
    const QCommandLineOption modules(QStringLiteral("modules"),
        QStringLiteral("Pasta dos pacotes de tela."), QStringLiteral("DIR"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
        QStringLiteral("Arquivo cuja primeira linha é a senha do operador."),
        QStringLiteral("FILE"));
    const QCommandLineOption language(QStringLiteral("language"),
        QStringLiteral("Idioma das datas e dos diálogos, por exemplo en_US (padrão pt_BR, "
                       "qualquer que seja o locale do sistema)."),
        QStringLiteral("LOCALE"));
    parser.addOptions(
        { db, server, serverCa, oper, branch, single, open, modules, passwordFile, language });

    // parse() leaves a bad option to the caller, whereas process() would show the message and end
    // the program itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Argumento inesperado: \"%1\".")
                     .arg(parser.positionalArguments().first());
        return false;
    }
    // Help and version are answered before the settings are read, so they work even with a bad
    // stored address. Without helpText the two options are accepted and ignored.
    if (helpText && parser.isSet(helpOption)) {
        *helpText = parser.helpText();
        return true;
    }
    if (helpText && parser.isSet(versionOption)) {
        *helpText = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return true;
    }

    HostOptions result;
    result.databaseUrl = pick(parser, db, settings, QStringLiteral("db"));
    const QString address = pick(
        parser, server, settings, QStringLiteral("server"), QStringLiteral("127.0.0.1:8063"));
    if (!parseServerAddress(address, &result.serverHost, &result.serverPort, &result.serverTls)) {
        *error = QStringLiteral("Endereço do servidor de aplicação inválido: \"%1\" (use "
                                "HOST:PORTA ou https://HOST:PORTA).")
                     .arg(address);
        return false;
    }
    result.serverCaFile = pick(parser, serverCa, settings, QStringLiteral("serverCa"));
    result.operatorCode = pick(parser, oper, settings, QStringLiteral("operator"));
    result.branchCode = pick(parser, branch, settings, QStringLiteral("branch"));
    // The switch can only turn this on: a stored true stays true whatever the command line says.
    result.singleBranch
        = parser.isSet(single) || settings.value(QStringLiteral("singleBranch"), false).toBool();
    result.openScreen = pick(parser, open, settings, QStringLiteral("open"));
    // pick() does not fit here, because the environment variable ranks between the command line
    // and the settings.
    if (parser.isSet(modules))
        result.modulesDir = parser.value(modules);
    else if (const QString env = qEnvironmentVariable("KRD_MODULES_DIR"); !env.isEmpty())
        result.modulesDir = env;
    else
        result.modulesDir = settings.value(QStringLiteral("modules")).toString();
    result.passwordFile = parser.value(passwordFile);
    result.language = pick(parser, language, settings, QStringLiteral("language"), result.language);
    // QLocale turns a name it does not know into the C locale, so that result is an error unless C
    // itself was asked for, in either letter case.
    if (QLocale(result.language).language() == QLocale::C
        && result.language.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("Idioma desconhecido: \"%1\" (use, por exemplo, pt_BR ou en_US).")
                     .arg(result.language);
        return false;
    }
    *options = result;
    return true;
}

QString HostOptions::effectiveModulesDir() const
{
    if (!modulesDir.isEmpty())
        return QDir(modulesDir).absolutePath();
    // Installed, the packages sit where the install put them relative to the
    // program (KRD_INSTALLED_MODULES_DIR, from the build); in the build tree,
    // in modules/ beside bin/.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString installed
        = QDir::cleanPath(programDir.filePath(QStringLiteral(KRD_INSTALLED_MODULES_DIR)));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(programDir.filePath(QStringLiteral("../modules")));
}
