#include "tools/krd-report/BatchOptions.h"

#include "host/HostOptions.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "request/RequestPeriod.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget> // completes TReportDesignerDialog.h

namespace {

// Builds an option that takes a value. The description is read as UTF-8 because the texts contain
// accented letters, while the names are plain ASCII.
QCommandLineOption valued(const char *name, const char *description, const char *valueName)
{
    return QCommandLineOption(
        QString::fromLatin1(name), QString::fromUtf8(description), QString::fromLatin1(valueName));
}

// Lets a check store its message and leave parse() in one statement. error must not be null.
bool fail(QString *error, const QString &message)
{
    *error = message;
    return false;
}

// What the parser refused, in the program's language.
QString parseError(const QCommandLineParser &parser)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().constFirst();
        return QStringLiteral("Opção desconhecida: %1%2.")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    if (const QRegularExpressionMatch match = missing.match(text); match.hasMatch())
        return QStringLiteral("%1: falta o valor.").arg(match.captured(1));
    if (const QRegularExpressionMatch match = unexpected.match(text); match.hasMatch())
        return QStringLiteral("%1: esta opção não leva valor.").arg(match.captured(1));
    return text;
}

// QCommandLineParser's help with its headings in the program's language.
QString portugueseHelp(const QCommandLineParser &parser)
{
    QString help = parser.helpText();
    help.replace(QStringLiteral("Usage:"), QStringLiteral("Uso:"));
    help.replace(QStringLiteral("[options]"), QStringLiteral("[opções]"));
    help.replace(QStringLiteral("Options:"), QStringLiteral("Opções:"));
    return help;
}

} // namespace

// Trims each entry and drops the blank ones, so "0001, ,0002," gives 0001 and 0002. Order and
// duplicates are kept, and an empty text gives an empty list.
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
    const QCommandLineOption helpOption(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption versionOption(
        { QStringLiteral("v"), QStringLiteral("version") }, QStringLiteral("Mostra a versão."));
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
    const QCommandLineOption period = valued("period",
        "Período em vez de --from e --to, a partir da data de processamento da filial da sessão: "
        "hoje, amanha, semana, proxima-semana (de segunda a domingo), mes, proximo-mes ou "
        "proximos-7-dias (a data e os seis dias seguintes).",
        "NOME");
    const QCommandLineOption group = valued("group", "Grupo de filiais.", "CODE");
    const QCommandLineOption branches
        = valued("branches", "Lista de filiais (padrão: todas).", "CODE,...");
    const QCommandLineOption services = valued("services",
        "Lista de serviços: filial e serviço (0001ALM), ou o serviço só (ALM) em todas as filiais "
        "escolhidas (padrão: todos).",
        "KEY,...");
    const QCommandLineOption products = valued("products",
        "Lista de produtos: o código como a tela o mostra (15.01.003) ou sem pontos, o código "
        "interno, ou o código de um grupo ou subgrupo (15, 15.01) para todos os produtos dele "
        "(padrão: todos).",
        "CODE,...");
    const QCommandLineOption allProducts
        = QCommandLineOption(QStringLiteral("all-products"), QStringLiteral("Todos os produtos."));
    const QCommandLineOption dishFrom = valued("dish-from", "Prato inicial.", "CODE");
    const QCommandLineOption dishTo = valued("dish-to", "Prato final.", "CODE");
    const QCommandLineOption kinds = valued(
        "kinds", "Tipos de consumo: C Cardápio, P Per Capita, F Fixo (padrão CPF).", "LETTERS");
    const QCommandLineOption order
        = valued("order", "Ordenação: code (código, padrão) ou name (alfabética).", "code|name");
    const QCommandLineOption out = valued("out", "Arquivo a gravar.", "FILE");
    const QCommandLineOption textPages(QStringLiteral("text-pages"),
        QStringLiteral("Texto (.txt) em páginas, com cabeçalhos e quebras de página, em vez de "
                       "uma página contínua."));
    const QCommandLineOption perBranch(QStringLiteral("per-branch"),
        QStringLiteral("Um arquivo por filial escolhida, cada um do plano da sua filial; o nome "
                       "em --out leva {filial}, que é trocado pelo código da filial."));
    const QCommandLineOption scope(QStringLiteral("scope"),
        QStringLiteral("Em vez do relatório, imprime o alcance do pedido num objeto JSON "
                       "(filiais, serviços, produtos, pratos, dias e linhas estimadas do "
                       "plano), sem pedir plano; --report e --out não são necessários."));
    const QCommandLineOption filters = valued("filters",
        "Os filtros salvos com este nome pelo operador na tela; as outras opções dadas valem em "
        "lugar das dos filtros.",
        "NOME");
    parser.addOptions({ helpOption, versionOption, db, server, serverCa, oper, branch, passwordFile,
        report, from, to, period, group, branches, services, products, allProducts, dishFrom,
        dishTo, kinds, order, out, textPages, perBranch, scope, filters });

    if (!parser.parse(arguments))
        return fail(error, parseError(parser));
    if (!parser.positionalArguments().isEmpty())
        return fail(error,
            QStringLiteral("Argumento inesperado: \"%1\".")
                .arg(parser.positionalArguments().first()));
    if (parser.isSet(helpOption)) {
        *helpText = portugueseHelp(parser);
        return true;
    }
    if (parser.isSet(versionOption)) {
        *helpText = QCoreApplication::applicationName() + QLatin1Char(' ')
            + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return true;
    }
    const bool named = parser.isSet(period);
    if (named && !RequestPeriod::names().contains(parser.value(period).trimmed()))
        return fail(error,
            QStringLiteral("--period: use %1: \"%2\".")
                .arg(RequestPeriod::names().join(QStringLiteral(", ")), parser.value(period)));
    if (named && (parser.isSet(from) || parser.isSet(to)))
        return fail(error, QStringLiteral("--period: não use junto com --from e --to."));
    const bool scoped = parser.isSet(scope);
    const bool saved = parser.isSet(filters);
    QList<const QCommandLineOption *> required { &db, &oper };
    if (!scoped)
        required << &out;
    if (!scoped && !saved)
        required << &report;
    if (!named && !saved)
        required << &from << &to;
    if (saved)
        required << &filters;
    for (const QCommandLineOption *option : required) {
        if (parser.value(*option).trimmed().isEmpty())
            return fail(
                error, QStringLiteral("Falta a opção --%1.").arg(option->names().constFirst()));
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
    result.period = parser.value(period).trimmed();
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
    result.scope = scoped;
    result.filters = parser.value(filters).trimmed();
    for (const QString &name : parser.optionNames()) {
        for (const QCommandLineOption *option : { &report, &from, &to, &period, &group, &branches,
                 &services, &products, &allProducts, &dishFrom, &dishTo, &kinds, &order }) {
            if (option->names().contains(name))
                result.given << option->names().constLast();
        }
    }
    result.perBranch = parser.isSet(perBranch);
    if (result.perBranch && !result.outFile.contains(QLatin1String(branchField)))
        return fail(error,
            QStringLiteral("--out: com --per-branch o nome leva %1: \"%2\".")
                .arg(QLatin1String(branchField), result.outFile));
    const QString suffix = QFileInfo(result.outFile).suffix().toLower();
    if (!scoped && !TReportDesignerDialog::SaveFormats().contains(suffix))
        return fail(error,
            QStringLiteral("O arquivo de saída deve terminar em .%1: \"%2\".")
                .arg(TReportDesignerDialog::SaveFormats().join(QStringLiteral(", .")),
                    result.outFile));
    *options = result;
    return true;
}

ConsumptionRequest BatchOptions::request(const QDate &processingDate) const
{
    const QString shown = QStringLiteral("dd/MM/yyyy");
    ConsumptionRequest request;
    request.reportName = reportName;
    request.dateFromText = dateFrom;
    request.dateToText = dateTo;
    if (const std::optional<RequestPeriod::Days> days = RequestPeriod::of(period, processingDate)) {
        request.dateFromText = days->first.toString(shown);
        request.dateToText = days->last.toString(shown);
    }
    request.dateFrom = QDate::fromString(request.dateFromText, shown);
    request.dateTo = QDate::fromString(request.dateToText, shown);
    request.groupCode = groupCode;
    // Nothing is picked yet: the form's pickers take the keys.
    request.branches = { branches.isEmpty(), QString() };
    request.services = { services.isEmpty(), QString() };
    request.products = { products.isEmpty(), QString() };
    request.dishFrom = dishFrom;
    request.dishTo = dishTo;
    request.menu = kinds.contains(u'C');
    request.perCapita = kinds.contains(u'P');
    request.fixed = kinds.contains(u'F');
    request.order
        = orderByName ? ConsumptionRequest::Order::Alphabetical : ConsumptionRequest::Order::Code;
    return request;
}

ConsumptionRequest BatchOptions::over(ConsumptionRequest saved, const QDate &processingDate) const
{
    const ConsumptionRequest own = request(processingDate);
    const auto given
        = [this](const char *name) { return this->given.contains(QLatin1String(name)); };
    if (given("report"))
        saved.reportName = own.reportName;
    if (given("from") || given("period")) {
        saved.dateFromText = own.dateFromText;
        saved.dateFrom = own.dateFrom;
    }
    if (given("to") || given("period")) {
        saved.dateToText = own.dateToText;
        saved.dateTo = own.dateTo;
    }
    if (given("group"))
        saved.groupCode = own.groupCode;
    if (given("branches"))
        saved.branches = own.branches;
    if (given("services"))
        saved.services = own.services;
    if (given("products") || given("all-products"))
        saved.products = own.products;
    if (given("dish-from"))
        saved.dishFrom = own.dishFrom;
    if (given("dish-to"))
        saved.dishTo = own.dishTo;
    if (given("kinds")) {
        saved.menu = own.menu;
        saved.perCapita = own.perCapita;
        saved.fixed = own.fixed;
    }
    if (given("order"))
        saved.order = own.order;
    return saved;
}

QString BatchOptions::optionOf(const RequestRules::Fault &fault) const
{
    using Field = RequestRules::Field;
    const QString dates
        = period.isEmpty() ? QStringLiteral("--from, --to") : QStringLiteral("--period");
    switch (fault.field) {
    case Field::Group:
        return QStringLiteral("--group");
    case Field::DateFrom:
        return period.isEmpty() ? QStringLiteral("--from") : dates;
    case Field::DateTo:
        return period.isEmpty() ? QStringLiteral("--to") : dates;
    case Field::Branches:
        return QStringLiteral("--branches");
    case Field::Services:
        return QStringLiteral("--services");
    case Field::Products:
        return QStringLiteral("--products");
    case Field::DishFrom:
        return QStringLiteral("--dish-from");
    case Field::DishTo:
        return QStringLiteral("--dish-to");
    case Field::None:
        break;
    }
    if (fault.key == QLatin1String("data_dife"))
        return dates;
    if (fault.key == QLatin1String("TIPO_INF"))
        return QStringLiteral("--kinds");
    return QString();
}
