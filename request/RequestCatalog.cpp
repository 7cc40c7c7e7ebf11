#include "request/RequestCatalog.h"

QStringList RequestCatalog::lines()
{
    return {
        QStringLiteral("PERC_MAIOR_ZERO|Percentual de acréscimo deve ser maior ou igual a zero."),
        QStringLiteral("FILI_DEVE|Filial deve ser informada."),
        QStringLiteral("FILI_NAO_CAD|Filial não cadastrada."),
        QStringLiteral(
            "PRODINI_DEVE_SER_MAIOR|Produto inicial deve ser menor ou igual ao produto final."),
        QStringLiteral("PROD_INF|Produto deve ser informado."),
        QStringLiteral("PRODFIN_INF|Produto final deve ser informado."),
        QStringLiteral("SERVICO_EMP|Serviço deve ser informado."),
        QStringLiteral("N_Dados|Não há dados a serem listados."),
        QStringLiteral("Serv|Serviço"),
        QStringLiteral("Serv_inf|Não há serviço cadastrado para a filial informada."),
        QStringLiteral("FILI_RESC|Filial com contrato rescindido."),
        QStringLiteral("DtInic_inf|Data inicial deve ser informada."),
        QStringLiteral("DtFina_inf|Data final deve ser informada."),
        QStringLiteral("Alfabetica|Alfabética"),
        QStringLiteral("Codigo|Código"),
        QStringLiteral("data_dife|Data inicial deve ser menor ou igual a data final."),
        QStringLiteral("N_Utiliza|Não utiliza"),
        QStringLiteral("Compras|Compras"),
        QStringLiteral("Requisicao|Requisição"),
        QStringLiteral("get_cdsServico|Carregando serviços..."),
        QStringLiteral(
            "pro_PrxConsPlanSe|Verificando código sequencial para a previsão de consumo..."),
        QStringLiteral("Pro_UpdConsPlanSe|Atualizando consumo planejado.."),
        QStringLiteral("pro_PrevisaoConsumo|Calculando previsão de consumo..."),
        QStringLiteral("get_cdsTrabalho|Gerando registros temporários..."),
        QStringLiteral("pro_UpdDelConsPlanSe|Removendo registros temporários..."),
        QStringLiteral("upd_cdsTrabalho|Atualizando registros temporários..."),
        QStringLiteral("upd_cdsServico|Atualizando serviços..."),
        QStringLiteral("DTINI<=DTFIN|Data inicial deve ser menor ou igual a data final."),
        QStringLiteral("filial|Filial"),
        QStringLiteral("ate| até "),
        QStringLiteral("LISTA_TRUNCADA|O limite de itens selecionados foi excedido. "
                       "O último item da lista será desconsiderado."),
        QStringLiteral("subgrupo|Sub-grupo de Produtos"),
        QStringLiteral("grup_n_cad|Grupo de filiais não cadastrado."),
        QStringLiteral("PROD_N_CAD|Produto não cadastrado."),
        QStringLiteral("PRATO_INF|Prato deve ser informado."),
        QStringLiteral("PRATO_N_CAD|Prato não cadastrado."),
        QStringLiteral("PRATO_<=|Prato inicial deve ser menor ou igual ao prato final."),
        QStringLiteral("TIPO_INF|Tipo de Consumo deve ser informado."),
        QStringLiteral("PREP_DADOS|Preparando dados para impressão..."),
        QStringLiteral("PRATOINI|Prato inicial deve ser informado."),
        QStringLiteral("PRATOFIN|Prato final deve ser informado."),
        QStringLiteral("FILI_N_CAD|Não há filial cadastrada."),
        QStringLiteral("Prod|Produto"),
        QStringLiteral("Prod_NCad|Não há produto cadastrado."),
    };
}

QString RequestCatalog::text(const QString &key)
{
    for (const QString &line : lines()) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (line.left(bar).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(bar + 1);
    }
    return QString();
}
