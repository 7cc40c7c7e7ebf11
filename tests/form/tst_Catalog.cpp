/*
 * Compares the message component of the real form with a table of keys and texts held here. The
 * table is used twice: as a whole, to check the order and the number of lines, and entry by entry,
 * to check the lookup by key. A last group of rows looks up keys in other letter cases and texts
 * whose blanks or full stops are easily lost. The form needs an installed session, so the session
 * is made before it and released after it.
 */
#include "services/vrx/TMessages.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QTest>
#include <memory>

namespace {

// Both pointers refer to string literals, which last for the whole run. The bytes are UTF-8 and
// have to be read with fromUtf8() to keep the accents.
struct Entry
{
    const char *key;
    const char *text;
};

// The screen's messages in their stored order.
const Entry catalog[] = {
    { "PERC_MAIOR_ZERO", "Percentual de acréscimo deve ser maior ou igual a zero." },
    { "FILI_DEVE", "Filial deve ser informada." },
    { "FILI_NAO_CAD", "Filial não cadastrada." },
    { "PRODINI_DEVE_SER_MAIOR", "Produto inicial deve ser menor ou igual ao produto final." },
    { "PROD_INF", "Produto deve ser informado." },
    { "PRODFIN_INF", "Produto final deve ser informado." },
    { "SERVICO_EMP", "Serviço deve ser informado." },
    { "N_Dados", "Não há dados a serem listados." },
    { "Serv", "Serviço" },
    { "Serv_inf", "Não há serviço cadastrado para a filial informada." },
    { "FILI_RESC", "Filial com contrato rescindido." },
    { "DtInic_inf", "Data inicial deve ser informada." },
    { "DtFina_inf", "Data final deve ser informada." },
    { "Alfabetica", "Alfabética" },
    { "Codigo", "Código" },
    { "data_dife", "Data inicial deve ser menor ou igual a data final." },
    { "N_Utiliza", "Não utiliza" },
    { "Compras", "Compras" },
    { "Requisicao", "Requisição" },
    { "get_cdsServico", "Carregando serviços..." },
    { "pro_PrxConsPlanSe", "Verificando código sequencial para a previsão de consumo..." },
    { "Pro_UpdConsPlanSe", "Atualizando consumo planejado.." },
    { "pro_PrevisaoConsumo", "Calculando previsão de consumo..." },
    { "get_cdsTrabalho", "Gerando registros temporários..." },
    { "pro_UpdDelConsPlanSe", "Removendo registros temporários..." },
    { "upd_cdsTrabalho", "Atualizando registros temporários..." },
    { "upd_cdsServico", "Atualizando serviços..." },
    { "DTINI<=DTFIN", "Data inicial deve ser menor ou igual a data final." },
    { "filial", "Filial" },
    { "ate", " até " },
    { "LISTA_TRUNCADA",
        "O limite de itens selecionados foi excedido. O último item da lista será "
        "desconsiderado." },
    { "subgrupo", "Sub-grupo de Produtos" },
    { "grup_n_cad", "Grupo de filiais não cadastrado." },
    { "PROD_N_CAD", "Produto não cadastrado." },
    { "PRATO_INF", "Prato deve ser informado." },
    { "PRATO_N_CAD", "Prato não cadastrado." },
    { "PRATO_<=", "Prato inicial deve ser menor ou igual ao prato final." },
    { "TIPO_INF", "Tipo de Consumo deve ser informado." },
    { "PREP_DADOS", "Preparando dados para impressão..." },
    { "PRATOINI", "Prato inicial deve ser informado." },
    { "PRATOFIN", "Prato final deve ser informado." },
    { "FILI_N_CAD", "Não há filial cadastrada." },
    { "Prod", "Produto" },
    { "Prod_NCad", "Não há produto cadastrado." },
};

} // namespace

class tst_Catalog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void holdsTheEntriesInStoredOrder();
    void entry_data();
    void entry();
    void lookupInAnotherLetterCase_data();
    void lookupInAnotherLetterCase();

private:
    std::unique_ptr<TestSession> session;
    std::unique_ptr<FreshForm> fresh;
};

void tst_Catalog::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("form"));
    fresh = std::make_unique<FreshForm>();
}

void tst_Catalog::cleanup()
{
    // The form goes first, since it may rely on the installed session for as long as it lives.
    fresh.reset();
    session.reset();
}

// Lines() gives the raw entries as key, bar and text, for example "ate| até ". This comparison
// also covers what a lookup cannot show: "data_dife" and "DTINI<=DTFIN" have the same text, so
// mixing them up would go unseen by entry().
void tst_Catalog::holdsTheEntriesInStoredOrder()
{
    QStringList expected;
    for (const Entry &entry : catalog)
        expected << QString::fromUtf8(entry.key) + u'|' + QString::fromUtf8(entry.text);
    // Guards the table itself, so that an entry dropped from it is reported as a wrong count
    // before the lists are compared.
    QCOMPARE(expected.size(), 44);
    QCOMPARE(fresh->form->msgPadrao->Lines(), expected);
}

void tst_Catalog::entry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // The running number gives the place in the stored order and keeps row names distinct, as in
    // "22 Pro_UpdConsPlanSe".
    int number = 0;
    for (const Entry &entry : catalog)
        QTest::addRow("%d %s", ++number, entry.key)
            << QString::fromUtf8(entry.key) << QString::fromUtf8(entry.text);
}

void tst_Catalog::entry()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(fresh->form->msgPadrao->Msg(key), text);
}

void tst_Catalog::lookupInAnotherLetterCase_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // "SERV" is also the beginning of SERVICO_EMP, which is stored earlier. The lookup therefore
    // has to match the whole key: a search by prefix would return "Serviço deve ser informado."
    // instead.
    QTest::newRow("SERV finds Serv") << "SERV"
                                     << "Serviço";
    QTest::newRow("FILIAL finds filial") << "FILIAL"
                                         << "Filial";
    // This key is in its stored case; the row is about the text, which would fail if either blank
    // were trimmed.
    QTest::newRow("ate keeps both blanks") << "ate"
                                           << " até ";
    // The other progress messages end in three full stops and this one in two, so the stored text
    // must come back unchanged.
    QTest::newRow("entry 22 keeps its two full stops") << "PRO_UPDCONSPLANSE"
                                                       << "Atualizando consumo planejado..";
}

void tst_Catalog::lookupInAnotherLetterCase()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(fresh->form->msgPadrao->Msg(key), text);
}

QTEST_MAIN(tst_Catalog)
#include "tst_Catalog.moc"
