#include "tools/krd-report/BatchOptions.h"

#include "host/HostOptions.h"
#include "platform/reports/TReportDesignerDialog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget> // completes TReportDesignerDialog.h

namespace {

QCommandLineOption valued(const char *name, const char *description, const char *valueName)
{
    return QCommandLineOption(
        QString::fromLatin1(name), QString::fromUtf8(description), QString::fromLatin1(valueName));
}

bool fail(QString *error, const QString &message)
{
    *error = message;
    return false;
}

} // namespace

QStringList BatchOptions::splitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(QLatin1Char(','))) {
        if (!item.trimmed().isEmpty())
            items.append(item.trimmed());
    }
    return items;
}

bool BatchOptions::parse(
    const QStringList &arguments, BatchOptions *options, QString *error, QString *helpText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "KRD: emite um relatório da Pesquisa de Consumo de Produtos sem a tela, com as mesmas "
        "verificações, o mesmo plano de consumo e os mesmos parâmetros, e grava-o num arquivo "
        "(.pdf, .xlsx, .csv ou .txt). Senha: --password-file, senão a variável KRD_PASSWORD, "
        "senão perguntada no terminal. Saída 0: gravado; 1: recusado ou falhou (mensagem na "
        "saída de erros); 2: uso incorreto."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption db = valued(
        "db", "Banco de dados: sqlite:ARQUIVO ou postgresql://USUARIO@HOST:PORTA/BANCO.", "URL");
    const QCommandLineOption server = valued("server",
        "Servidor de aplicação, HOST:PORTA ou https://HOST:PORTA (padrão 127.0.0.1:8063).",
        "HOST:PORT");
    const QCommandLineOption serverCa = valued(
        "server-ca", "Certificados em que confiar para https (padrão: os do sistema).", "FILE");
    const QCommandLineOption oper = valued("operator", "Código do operador.", "CODE");
    const QCommandLineOption branch
        = valued("branch", "Filial da sessão (padrão: a primeira do operador).", "CODE");
    const QCommandLineOption passwordFile
        = valued("password-file", "Arquivo cuja primeira linha é a senha do operador.", "FILE");
    const QCommandLineOption report = valued("report", "Nome do relatório armazenado.", "NAME");
    const QCommandLineOption from = valued("from", "Data inicial.", "DD/MM/YYYY");
    const QCommandLineOption to = valued("to", "Data final.", "DD/MM/YYYY");
    const QCommandLineOption group = valued("group", "Grupo de filiais.", "CODE");
    const QCommandLineOption branches
        = valued("branches", "Lista de filiais (padrão: todas).", "CODE,...");
    const QCommandLineOption services = valued(
        "services", "Lista de serviços, filial e serviço (0001ALM) (padrão: todos).", "KEY,...");
    const QCommandLineOption products = valued(
        "products", "Lista de produtos, código ou código da árvore (padrão: todos).", "CODE,...");
    const QCommandLineOption allProducts
        = QCommandLineOption(QStringLiteral("all-products"), QStringLiteral("Todos os produtos."));
    const QCommandLineOption dishFrom = valued("dish-from", "Prato inicial.", "CODE");
    const QCommandLineOption dishTo = valued("dish-to", "Prato final.", "CODE");
    const QCommandLineOption kinds = valued(
        "kinds", "Tipos de consumo: C Cardápio, P Per Capita, F Fixo (padrão CPF).", "LETTERS");
    const QCommandLineOption order
        = valued("order", "Ordenação: code (código, padrão) ou name (alfabética).", "code|name");
    const QCommandLineOption out = valued("out", "Arquivo a gravar.", "FILE");
    parser.addOptions({ db, server, serverCa, oper, branch, passwordFile, report, from, to, group,
        branches, services, products, allProducts, dishFrom, dishTo, kinds, order, out });
    const QCommandLineOption textPages(QStringLiteral("text-pages"),
        QStringLiteral("Texto (.txt) em páginas, com cabeçalhos e quebras de página, em vez de "
                       "uma página contínua."));
    parser.addOption(textPages);

    if (!parser.parse(arguments))
        return fail(error, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(error,
            QStringLiteral("Argumento inesperado: \"%1\".")
                .arg(parser.positionalArguments().first()));
    if (parser.isSet(helpOption)) {
        *helpText = parser.helpText();
        return true;
    }
    if (parser.isSet(versionOption)) {
        *helpText = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return true;
    }
    for (const QCommandLineOption *required : { &db, &oper, &report, &from, &to, &out }) {
        if (parser.value(*required).trimmed().isEmpty())
            return fail(
                error, QStringLiteral("Falta a opção --%1.").arg(required->names().constFirst()));
    }

    BatchOptions result;
    result.databaseUrl = parser.value(db).trimmed();
    const QString address
        = parser.isSet(server) ? parser.value(server).trimmed() : QStringLiteral("127.0.0.1:8063");
    if (!HostOptions::parseServerAddress(
            address, &result.serverHost, &result.serverPort, &result.serverTls))
        return fail(error,
            QStringLiteral("Endereço do servidor de aplicação inválido: \"%1\" (use HOST:PORTA ou "
                           "https://HOST:PORTA).")
                .arg(address));
    result.serverCaFile = parser.value(serverCa);
    result.operatorCode = parser.value(oper).trimmed();
    result.branchCode = parser.value(branch).trimmed();
    result.passwordFile = parser.value(passwordFile);
    result.reportName = parser.value(report).trimmed();
    result.dateFrom = parser.value(from).trimmed();
    result.dateTo = parser.value(to).trimmed();
    result.groupCode = parser.value(group).trimmed();
    result.branches = splitList(parser.value(branches));
    result.services = splitList(parser.value(services));
    if (parser.isSet(products) && parser.isSet(allProducts))
        return fail(error, QStringLiteral("Use --products ou --all-products, não ambos."));
    result.products = splitList(parser.value(products));
    if (parser.isSet(branches) && result.branches.isEmpty())
        return fail(error, QStringLiteral("--branches sem nenhuma filial."));
    if (parser.isSet(services) && result.services.isEmpty())
        return fail(error, QStringLiteral("--services sem nenhum serviço."));
    if (parser.isSet(products) && result.products.isEmpty())
        return fail(error, QStringLiteral("--products sem nenhum produto."));
    result.dishFrom = parser.value(dishFrom).trimmed();
    result.dishTo = parser.value(dishTo).trimmed();
    if (parser.isSet(kinds)) {
        result.kinds = parser.value(kinds).trimmed().toUpper();
        for (const QChar letter : result.kinds) {
            if (letter != u'C' && letter != u'P' && letter != u'F')
                return fail(error,
                    QStringLiteral("--kinds aceita só as letras C, P e F: \"%1\".")
                        .arg(parser.value(kinds)));
        }
    }
    const QString orderText = parser.value(order).trimmed().toLower();
    if (!orderText.isEmpty() && orderText != QLatin1String("code")
        && orderText != QLatin1String("name"))
        return fail(
            error, QStringLiteral("--order aceita code ou name: \"%1\".").arg(parser.value(order)));
    result.orderByName = orderText == QLatin1String("name");
    result.outFile = parser.value(out).trimmed();
    result.textPages = parser.isSet(textPages);
    const QString suffix = QFileInfo(result.outFile).suffix().toLower();
    if (!TReportDesignerDialog::SaveFormats().contains(suffix))
        return fail(error,
            QStringLiteral("O arquivo de saída deve terminar em .%1: \"%2\".")
                .arg(TReportDesignerDialog::SaveFormats().join(QStringLiteral(", .")),
                    result.outFile));
    *options = result;
    return true;
}
