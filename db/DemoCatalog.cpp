/*
 * Supplies the fixed vocabulary for demo data: places, branch kinds, product groups and dish
 * categories, each list built on first use and returned by reference. The lists are tied together
 * by position: dishCategories() names its ingredients through SubgroupRef constants, each a group
 * index plus a subgroup index into productGroups(). Reordering that list without adjusting the
 * enum and the constants makes dishes draw on the wrong products with no compile error. The shared
 * variant and pack vectors must be constructed before productGroups() first runs, so it must not
 * be called from a static initialiser in another source file.
 */
#include "db/DemoCatalog.h"

namespace DemoCatalog {

namespace {

// Product group indexes, in the order of productGroups().
enum Group {
    Bovinos,
    Suinos,
    AvesG,
    Pescados,
    Hortalicas,
    FrutasG,
    Laticinios,
    Graos,
    Massas,
    Mercearia,
    Temperos,
    Bebidas,
    Panificacao,
    // Descartaveis and Limpeza hold only PerCapita and Fixed subgroups, so no SubgroupRef uses
    // them. They keep the enum as long as productGroups(), so a group appended after them gets the
    // right index.
    Descartaveis,
    Limpeza
};

// Subgroups used by the recipes, by their place in productGroups().
const SubgroupRef Traseiros { Bovinos, 0 };
const SubgroupRef Dianteiros { Bovinos, 1 };
const SubgroupRef Moida { Bovinos, 2 };
const SubgroupRef Costelas { Bovinos, 3 };
const SubgroupRef CortesSuinos { Suinos, 0 };
const SubgroupRef Embutidos { Suinos, 1 };
const SubgroupRef Frango { AvesG, 0 };
const SubgroupRef OutrasAves { AvesG, 1 };
const SubgroupRef PeixesFrescos { Pescados, 0 };
const SubgroupRef FrutosDoMar { Pescados, 1 };
const SubgroupRef Legumes { Hortalicas, 0 };
const SubgroupRef Folhosas { Hortalicas, 1 };
// The subgroup is wider than the constant's name: it also holds onion, garlic, tomato and peppers.
// Ten of the fifteen dish categories refer to it, so a wrong index here would spread widely.
const SubgroupRef TemperosVerdes { Hortalicas, 2 };
const SubgroupRef FrutasFrescas { FrutasG, 0 };
const SubgroupRef Polpas { FrutasG, 1 };
const SubgroupRef Leites { Laticinios, 0 };
const SubgroupRef Queijos { Laticinios, 1 };
// Ovos is the only referenced subgroup measured in "un"; the others use "kg" or "l". Code that
// adds up amounts across references therefore cannot assume one unit.
const SubgroupRef Ovos { Laticinios, 2 };
const SubgroupRef ArrozS { Graos, 0 };
const SubgroupRef Feijoes { Graos, 1 };
const SubgroupRef Milho { Graos, 2 };
const SubgroupRef MassasS { Massas, 0 };
const SubgroupRef Farinhas { Massas, 1 };
const SubgroupRef Acucares { Mercearia, 0 };
const SubgroupRef Oleos { Mercearia, 1 };
const SubgroupRef Conservas { Mercearia, 2 };
const SubgroupRef TemperosSecos { Temperos, 0 };
const SubgroupRef Molhos { Temperos, 1 };
const SubgroupRef CafesChas { Bebidas, 0 };
const SubgroupRef SucosBebidas { Bebidas, 1 };
// The index is 1, not 0, because the first subgroup of Panificacao is "Pães", which is PerCapita.
// The category "Pães e frios" therefore refers to this subgroup, Queijos and Farinhas, not to the
// bread products.
const SubgroupRef Bolos { Panificacao, 1 };

// Shared by the two subgroups of beef cuts and by "Cortes suínos", so an edit here changes all
// three. With the eight names of "Cortes traseiros" and the four packs below, the lists allow 8 x
// 4 x 4 = 128 combinations. The vector holds only pointers to string literals, which live for the
// whole run.
const std::vector<const char *> meatCuts = { "em peça", "em cubos", "em tiras", "em bifes" };
// Used by five subgroups, the four of beef and "Cortes suínos", all measured in kg.
const std::vector<const char *> meatPacks = { "kg", "cx 10 kg", "cx 20 kg", "pct 2 kg" };
// Shared, together with freshPacks, by all three subgroups of "Hortaliças". "Frutas frescas" has
// its own list, so a change here does not reach fruit.
const std::vector<const char *> fresh = { "in natura", "higieniz.", "em cubos", "org." };
const std::vector<const char *> freshPacks = { "kg", "cx 10 kg", "cx 20 kg", "pct 1 kg" };
// One entry, not an empty vector: a subgroup that uses it still has one variant to pick, so a
// product of the list sizes stays above zero. "Óleos e gorduras" allows 5 names x 1 variant x 4
// packs = 20 combinations. Thirteen subgroups share this list.
const std::vector<const char *> plain = { "" };

} // namespace

// The static local is built once, on the first call, and C++ makes other threads that arrive
// meanwhile wait until it is done. Later calls return the same object, so the reference stays
// valid until static objects are destroyed at exit. The other list functions here work the same
// way.
const std::vector<City> &cities()
{
    // Entries are grouped by region, but unevenly: 23 Sudeste, 15 Sul, 7 CentroOeste, 15 Nordeste
    // and 8 Norte, 68 in all. A uniform pick by index therefore lands in Sudeste about one time in
    // three (23 / 68), and a pick for a given region has to filter on the Region value. Each
    // region has at least one city, so such a filter finds something; removing cities must keep
    // that true.
    static const std::vector<City> list = {
        { "São Paulo", Region::Sudeste },
        { "Campinas", Region::Sudeste },
        { "Santos", Region::Sudeste },
        { "Sorocaba", Region::Sudeste },
        { "Jundiaí", Region::Sudeste },
        { "Guarulhos", Region::Sudeste },
        { "Ribeirão Preto", Region::Sudeste },
        { "São José dos Campos", Region::Sudeste },
        { "Taubaté", Region::Sudeste },
        { "Piracicaba", Region::Sudeste },
        { "Rio de Janeiro", Region::Sudeste },
        { "Niterói", Region::Sudeste },
        { "Duque de Caxias", Region::Sudeste },
        { "Volta Redonda", Region::Sudeste },
        { "Macaé", Region::Sudeste },
        { "Belo Horizonte", Region::Sudeste },
        { "Contagem", Region::Sudeste },
        { "Betim", Region::Sudeste },
        { "Ipatinga", Region::Sudeste },
        { "Juiz de Fora", Region::Sudeste },
        { "Uberlândia", Region::Sudeste },
        { "Vitória", Region::Sudeste },
        { "Serra", Region::Sudeste },
        { "Curitiba", Region::Sul },
        { "Londrina", Region::Sul },
        { "Maringá", Region::Sul },
        { "Ponta Grossa", Region::Sul },
        { "Araucária", Region::Sul },
        { "Joinville", Region::Sul },
        { "Blumenau", Region::Sul },
        { "Itajaí", Region::Sul },
        { "Criciúma", Region::Sul },
        { "Florianópolis", Region::Sul },
        { "Porto Alegre", Region::Sul },
        { "Canoas", Region::Sul },
        { "Caxias do Sul", Region::Sul },
        { "Pelotas", Region::Sul },
        { "Rio Grande", Region::Sul },
        { "Goiânia", Region::CentroOeste },
        { "Anápolis", Region::CentroOeste },
        { "Brasília", Region::CentroOeste },
        { "Cuiabá", Region::CentroOeste },
        { "Rondonópolis", Region::CentroOeste },
        { "Campo Grande", Region::CentroOeste },
        { "Dourados", Region::CentroOeste },
        { "Salvador", Region::Nordeste },
        { "Camaçari", Region::Nordeste },
        { "Feira de Santana", Region::Nordeste },
        { "Recife", Region::Nordeste },
        { "Ipojuca", Region::Nordeste },
        { "Jaboatão", Region::Nordeste },
        { "Fortaleza", Region::Nordeste },
        { "Maracanaú", Region::Nordeste },
        { "Natal", Region::Nordeste },
        { "Mossoró", Region::Nordeste },
        { "João Pessoa", Region::Nordeste },
        { "Maceió", Region::Nordeste },
        { "Aracaju", Region::Nordeste },
        { "São Luís", Region::Nordeste },
        { "Teresina", Region::Nordeste },
        { "Manaus", Region::Norte },
        { "Belém", Region::Norte },
        { "Barcarena", Region::Norte },
        { "Marabá", Region::Norte },
        { "Parauapebas", Region::Norte },
        { "Porto Velho", Region::Norte },
        { "Palmas", Region::Norte },
        { "Macapá", Region::Norte },
    };
    return list;
}

const std::vector<BranchKind> &branchKinds()
{
    // Each kind carries its own segment, so picking a kind settles the segment too. The weights
    // are unequal: 3 kinds for Saude, 7 for Industria, 3 for Educacao and 2 for Corporativo. A
    // uniform pick gives Industria 7 times out of 15, and adding a kind shifts these shares.
    static const std::vector<BranchKind> list = {
        { "Hospital", Segment::Saude },
        { "Clínica", Segment::Saude },
        { "Maternidade", Segment::Saude },
        { "Refinaria", Segment::Industria },
        { "Metalúrgica", Segment::Industria },
        { "Usina", Segment::Industria },
        { "Fábrica", Segment::Industria },
        { "Montadora", Segment::Industria },
        { "Mineradora", Segment::Industria },
        { "Estaleiro", Segment::Industria },
        { "Escola", Segment::Educacao },
        { "Colégio", Segment::Educacao },
        { "Universidade", Segment::Educacao },
        { "Escritório", Segment::Corporativo },
        { "Centro Logístico", Segment::Corporativo },
    };
    return list;
}

// These branches state region and segment outright instead of taking them from cities() and
// branchKinds(). Paulínia and Cubatão do not occur in cities(), so looking up the region by place
// name would fail for them.
const std::vector<NamedBranch> &namedBranches()
{
    // "Metalúrgica Joinville" is made of a kind and a city that both occur in the other lists, so
    // code that joins kind and city can arrive at the same name and has to check for it where
    // names must be unique. The entries alone do not cover every case: none is Corporativo, and
    // only Sudeste, Sul and Nordeste appear.
    static const std::vector<NamedBranch> list = {
        { "Hospital São Lucas", Region::Sudeste, Segment::Saude },
        { "Refinaria Paulínia", Region::Sudeste, Segment::Industria },
        { "Metalúrgica Joinville", Region::Sul, Segment::Industria },
        { "Escola Santa Rita", Region::Nordeste, Segment::Educacao },
        { "Usina Cubatão", Region::Sudeste, Segment::Industria },
    };
    return list;
}

// Maps the enumerator to its text with a switch that has no default label. Compilers can then warn
// when a new Region lacks a case, a warning that a default would silence. The result is a string
// literal: the caller must not free it and may keep the pointer for the whole run.
const char *regionName(Region region)
{
    switch (region) {
    case Region::Sul:
        return "Regional Sul";
    case Region::Sudeste:
        return "Regional Sudeste";
    case Region::CentroOeste:
        return "Regional Centro-Oeste";
    case Region::Nordeste:
        return "Regional Nordeste";
    case Region::Norte:
        return "Regional Norte";
    }
    // Reached only when the argument matches no case, for example a number cast to Region; without
    // this return such a call would be undefined behaviour.
    return "";
}

// Follows the scheme of regionName(): one case per segment, no default, and a pointer to a
// literal. The text has accents that the enumerators lack, so Segment::Saude gives "Saúde".
const char *segmentName(Segment segment)
{
    switch (segment) {
    case Segment::Saude:
        return "Saúde";
    case Segment::Industria:
        return "Indústria";
    case Segment::Educacao:
        return "Educação";
    case Segment::Corporativo:
        return "Corporativo";
    }
    return "";
}

// Nested braces fill a group name and its subgroups. A subgroup row lists, in order, its name,
// unit, Use, product names, variants, packs and a block of four numbers. Two rules hold
// throughout: the first pack is the unit itself, as "Leites" has unit "l" and packs "l", "cx 12 l"
// and "galão 5 l"; and the number block is filled for Use::Recipe but left as {} for PerCapita and
// Fixed. Code that reads the numbers has to look at Use first.
const std::vector<ProductGroup> &productGroups()
{
    // Group and the SubgroupRef constants count on the order of the groups and of the subgroups
    // inside each; product names, variants and packs can move without affecting them. Of the 39
    // subgroups, 31 are Recipe, 4 PerCapita and 4 Fixed. In the Recipe rows the four numbers form
    // two ascending pairs, and the second pair does not rise above the start of the first: 120,
    // 180 and 20, 50 for "Cortes traseiros"; 3, 6 and 1, 3 for "Temperos secos".
    static const std::vector<ProductGroup> list = {
        { "Carnes bovinas",
            { { "Cortes traseiros", "kg", Use::Recipe,
                  { "Alcatra bovina", "Contrafilé bovino", "Coxão mole", "Coxão duro",
                      "Patinho bovino", "Lagarto bovino", "Maminha bovina", "Picanha bovina" },
                  meatCuts, meatPacks, { 120, 180, 20, 50 } },
                { "Cortes dianteiros", "kg", Use::Recipe,
                    { "Acém bovino", "Paleta bovina", "Peito bovino", "Músculo bovino",
                        "Cupim bovino", "Fraldinha bovina" },
                    meatCuts, meatPacks, { 120, 180, 20, 50 } },
                { "Carne moída e miúdos", "kg", Use::Recipe,
                    { "Carne moída de primeira", "Carne moída de segunda", "Fígado bovino",
                        "Bucho bovino", "Língua bovina", "Rabada bovina" },
                    { "resfr.", "cong." }, meatPacks, { 100, 150, 20, 40 } },
                { "Costelas", "kg", Use::Recipe,
                    { "Costela bovina", "Costela minga", "Ponta de agulha", "Costela em ripas" },
                    { "resfr.", "cong." }, meatPacks, { 180, 250, 30, 60 } } } },
        { "Carnes suínas",
            { { "Cortes suínos", "kg", Use::Recipe,
                  { "Lombo suíno", "Pernil suíno", "Bisteca suína", "Costelinha suína",
                      "Paleta suína", "Copa lombo suína" },
                  meatCuts, meatPacks, { 120, 180, 20, 40 } },
                { "Embutidos", "kg", Use::Recipe,
                    { "Linguiça toscana", "Linguiça calabresa", "Salsicha", "Paio",
                        "Bacon em manta", "Presunto cozido", "Mortadela" },
                    { "resfr.", "defum.", "em fatias" }, { "kg", "pct 1 kg", "cx 5 kg", "peça" },
                    { 60, 100, 10, 30 } } } },
        { "Aves",
            { { "Frango", "kg", Use::Recipe,
                  { "Peito de frango", "Coxa de frango", "Sobrecoxa de frango", "Asa de frango",
                      "Filé de peito de frango", "Frango inteiro", "Coração de frango" },
                  { "com osso", "sem osso", "em cubos", "em filés" },
                  { "kg", "cx 18 kg", "pct 1 kg", "bandeja kg" }, { 130, 200, 20, 50 } },
                { "Outras aves", "kg", Use::Recipe,
                    { "Peito de peru", "Chester", "Frango caipira", "Filé de sobrecoxa" },
                    { "resfr.", "cong." }, { "kg", "cx 10 kg", "pct 2 kg" },
                    { 120, 170, 20, 40 } } } },
        { "Pescados",
            { { "Peixes", "kg", Use::Recipe,
                  { "Filé de tilápia", "Filé de merluza", "Filé de pescada", "Cação em postas",
                      "Salmão", "Filé de panga", "Sardinha", "Bacalhau dessalgado" },
                  { "cong.", "resfr.", "sem pele" }, { "kg", "cx 10 kg", "pct 1 kg", "bloco 5 kg" },
                  { 120, 170, 20, 40 } },
                { "Frutos do mar", "kg", Use::Recipe,
                    { "Camarão cinza", "Camarão rosa", "Lula em anéis", "Mexilhão", "Kani kama" },
                    { "cong.", "resfr." }, { "kg", "pct 1 kg", "pct 400 g" },
                    { 80, 120, 10, 30 } } } },
        { "Hortaliças",
            { { "Legumes", "kg", Use::Recipe,
                  { "Batata", "Cenoura", "Abobrinha", "Chuchu", "Beterraba", "Mandioca",
                      "Abóbora cabotiá", "Berinjela", "Vagem", "Batata-doce", "Mandioquinha",
                      "Pepino" },
                  fresh, freshPacks, { 80, 150, 10, 40 } },
                { "Folhosas", "kg", Use::Recipe,
                    { "Alface crespa", "Alface americana", "Rúcula", "Agrião", "Couve manteiga",
                        "Repolho", "Acelga", "Espinafre", "Brócolis" },
                    fresh, freshPacks, { 30, 60, 5, 20 } },
                { "Temperos verdes e bulbos", "kg", Use::Recipe,
                    { "Cebola", "Alho", "Cebolinha", "Salsa", "Coentro", "Pimentão verde", "Tomate",
                        "Pimentão vermelho" },
                    fresh, freshPacks, { 20, 40, 3, 12 } } } },
        { "Frutas",
            { { "Frutas frescas", "kg", Use::Recipe,
                  { "Banana prata", "Maçã gala", "Laranja pera", "Mamão formosa", "Melancia",
                      "Abacaxi pérola", "Melão amarelo", "Manga tommy", "Uva niágara", "Goiaba",
                      "Limão taiti", "Tangerina" },
                  { "in natura", "selec.", "org." }, { "kg", "cx 18 kg", "cx 20 kg", "bandeja kg" },
                  { 120, 200, 10, 40 } },
                { "Polpas de fruta", "kg", Use::Recipe,
                    { "Polpa de maracujá", "Polpa de acerola", "Polpa de caju", "Polpa de goiaba",
                        "Polpa de manga", "Polpa de abacaxi", "Polpa de morango" },
                    { "cong.", "sem açúcar" }, { "kg", "pct 1 kg", "cx 10 kg" },
                    { 40, 70, 5, 15 } } } },
        { "Laticínios e ovos",
            { { "Leites", "l", Use::Recipe,
                  { "Leite integral", "Leite desnatado", "Leite sem lactose", "Leite de coco",
                      "Creme de leite", "Bebida láctea" },
                  { "UHT", "pasteur." }, { "l", "cx 12 l", "galão 5 l" }, { 100, 200, 10, 40 } },
                { "Queijos e manteiga", "kg", Use::Recipe,
                    { "Queijo muçarela", "Queijo prato", "Queijo parmesão", "Requeijão cremoso",
                        "Manteiga com sal", "Margarina", "Queijo minas frescal",
                        "Iogurte natural" },
                    { "em fatias", "em peça", "light", "zero lactose" },
                    { "kg", "pct 1 kg", "cx 4 kg", "balde 3,6 kg" }, { 25, 50, 5, 15 } },
                { "Ovos", "un", Use::Recipe, { "Ovo branco", "Ovo vermelho", "Ovo de codorna" },
                    { "grande", "extra", "médio" }, { "un", "cx 30 dz", "bandeja 30 un" },
                    { 10, 20, 1, 5 } } } },
        { "Cereais e grãos",
            { { "Arroz", "kg", Use::Recipe,
                  { "Arroz agulhinha", "Arroz integral", "Arroz parboilizado", "Arroz arbóreo" },
                  { "tipo 1", "tipo 2" }, { "kg", "pct 5 kg", "fardo 30 kg" }, { 60, 90, 10, 20 } },
                { "Feijões e leguminosas", "kg", Use::Recipe,
                    { "Feijão carioca", "Feijão preto", "Feijão branco", "Lentilha", "Grão-de-bico",
                        "Ervilha seca", "Feijão fradinho" },
                    { "tipo 1", "tipo 2" }, { "kg", "pct 1 kg", "fardo 30 kg" },
                    { 50, 70, 10, 20 } },
                { "Milho e derivados", "kg", Use::Recipe,
                    { "Milho verde", "Canjica branca", "Fubá mimoso", "Milho de pipoca",
                        "Flocão de milho" },
                    { "em grão", "em conserva" }, { "kg", "pct 500 g", "lata 2 kg" },
                    { 40, 80, 5, 20 } } } },
        { "Massas e farináceos",
            { { "Massas", "kg", Use::Recipe,
                  { "Macarrão espaguete", "Macarrão parafuso", "Macarrão penne", "Lasanha",
                      "Macarrão talharim", "Macarrão ave-maria" },
                  { "com ovos", "sêmola", "integral" }, { "kg", "pct 500 g", "cx 10 kg" },
                  { 80, 110, 10, 30 } },
                { "Farinhas", "kg", Use::Recipe,
                    { "Farinha de trigo", "Farinha de mandioca", "Farinha de rosca",
                        "Amido de milho", "Polvilho doce", "Tapioca granulada" },
                    { "tipo 1", "especial" }, { "kg", "pct 1 kg", "sc 25 kg" },
                    { 30, 60, 3, 15 } } } },
        { "Mercearia",
            { { "Açúcares e doces", "kg", Use::Recipe,
                  { "Açúcar refinado", "Açúcar cristal", "Açúcar mascavo", "Doce de leite",
                      "Goiabada", "Leite condensado", "Chocolate em pó", "Gelatina em pó" },
                  plain, { "kg", "pct 1 kg", "pct 5 kg", "cx 10 kg" }, { 30, 60, 5, 20 } },
                { "Óleos e gorduras", "l", Use::Recipe,
                    { "Óleo de soja", "Azeite de oliva", "Óleo de girassol", "Óleo de canola",
                        "Gordura vegetal" },
                    plain, { "l", "lata 900 ml", "galão 5 l", "bombona 18 l" }, { 10, 20, 3, 8 } },
                { "Conservas e molhos prontos", "kg", Use::Recipe,
                    { "Extrato de tomate", "Molho de tomate", "Azeitona verde", "Palmito",
                        "Milho em conserva", "Ervilha em conserva" },
                    plain, { "kg", "lata 2 kg", "sachê 2 kg", "balde 3,6 kg" }, { 20, 40, 5, 15 } },
                { "Sachês e porções individuais", "un", Use::PerCapita,
                    { "Açúcar sachê", "Adoçante sachê", "Sal sachê", "Ketchup sachê",
                        "Mostarda sachê", "Maionese sachê", "Azeite sachê", "Geleia sachê",
                        "Manteiga porção", "Biscoito sachê" },
                    plain, { "un", "cx 1000 un", "cx 500 un" }, {} } } },
        { "Temperos e condimentos",
            { { "Temperos secos", "kg", Use::Recipe,
                  { "Sal refinado", "Orégano", "Pimenta-do-reino", "Colorau", "Cominho",
                      "Louro em folhas", "Noz-moscada", "Açafrão-da-terra", "Páprica doce",
                      "Caldo de galinha" },
                  { "", "granel", "em pote" }, { "kg", "pct 500 g", "pct 1 kg" }, { 3, 6, 1, 3 } },
                { "Molhos e vinagres", "l", Use::Recipe,
                    { "Vinagre de álcool", "Molho shoyu", "Molho inglês", "Vinagre de maçã",
                        "Molho de pimenta", "Suco de limão" },
                    plain, { "l", "galão 5 l", "cx 12 l" }, { 10, 20, 2, 8 } } } },
        { "Bebidas",
            { { "Cafés e chás", "kg", Use::Recipe,
                  { "Café torrado e moído", "Chá mate", "Chá de camomila", "Chá de erva-doce",
                      "Chá preto", "Chá de hortelã" },
                  { "tradicional", "extraforte", "em sachê" }, { "kg", "pct 500 g", "cx 10 un" },
                  { 8, 12, 2, 5 } },
                { "Sucos e refrigerantes", "l", Use::Recipe,
                    { "Suco de laranja integral", "Suco concentrado de caju",
                        "Suco concentrado de uva", "Água mineral", "Água com gás",
                        "Refrigerante cola" },
                    plain, { "l", "garrafa 1,5 l", "galão 20 l", "cx 12 l" },
                    { 150, 250, 20, 60 } },
                { "Café para equipe", "kg", Use::Fixed,
                    { "Café para copa", "Açúcar para copa", "Chá para copa" }, plain,
                    { "kg", "pct 1 kg" }, {} } } },
        { "Panificação",
            { { "Pães", "un", Use::PerCapita,
                  { "Pão francês", "Pão de forma", "Pão integral", "Pão de milho", "Pão de queijo",
                      "Pão sírio", "Bisnaguinha" },
                  { "50 g", "30 g", "em fatias" }, { "un", "pct 20 un", "cx 100 un" }, {} },
                { "Bolos e confeitaria", "kg", Use::Recipe,
                    { "Bolo de fubá", "Bolo de cenoura", "Massa de torta", "Biscoito maisena",
                        "Torrada", "Granola" },
                    plain, { "kg", "pct 500 g", "cx 5 kg" }, { 60, 90, 10, 30 } } } },
        { "Descartáveis",
            { { "Copos e talheres", "un", Use::PerCapita,
                  { "Copo descartável 200 ml", "Copo descartável 50 ml", "Garfo descartável",
                      "Faca descartável", "Colher descartável", "Kit talher" },
                  plain, { "un", "pct 100 un", "cx 2500 un" }, {} },
                { "Embalagens e guardanapos", "un", Use::PerCapita,
                    { "Guardanapo de papel", "Marmitex alumínio", "Pote com tampa",
                        "Sachê de palito", "Touca descartável", "Luva descartável" },
                    plain, { "un", "pct 50 un", "cx 1000 un" }, {} } } },
        { "Higiene e limpeza",
            { { "Limpeza de cozinha", "l", Use::Fixed,
                  { "Detergente neutro", "Desengordurante", "Sanitizante clorado", "Álcool 70%",
                      "Limpador multiuso", "Secante para louça" },
                  plain, { "l", "galão 5 l", "bombona 20 l" }, {} },
                { "Utensílios de limpeza", "un", Use::Fixed,
                    { "Esponja dupla face", "Pano multiuso", "Saco de lixo 100 l", "Papel toalha",
                        "Fibra de limpeza", "Papel alumínio" },
                    plain, { "un", "pct 10 un", "fardo 100 un" }, {} },
                { "Gás e combustível", "kg", Use::Fixed,
                    { "Gás liquefeito", "Carvão vegetal", "Álcool em gel combustível" }, plain,
                    { "kg", "botijão 45 kg", "pct 3 kg" }, {} } } },
    };
    return list;
}

const std::vector<const char *> &productGrades()
{
    // Grades are not tied to a subgroup, so they multiply the choices: the 128 combinations of
    // "Cortes traseiros" become 128 x 5 = 640. Some also occur as variants in productGroups(),
    // such as "tipo 2" for rice and beans or "extra" for eggs, so code that joins variant and
    // grade can get the same word twice.
    static const std::vector<const char *> list = { "", "extra", "tipo 2", "especial", "premium" };
    return list;
}

// Each row holds a category name, the dish names, the variants and two lists of SubgroupRef. For
// "Arroz" the first list is { ArrozS }, that is { 7, 0 }, which leads to productGroups()[7],
// "Cereais e grãos", and its first subgroup, "Arroz"; the second list adds seasonings, oils and
// vegetables. The link exists only per category, so all dishes in a row share the same two lists,
// whatever their own names say.
const std::vector<DishCategory> &dishCategories()
{
    // A subgroup may stand in both lists of one row: Queijos does in "Pães e frios" and Acucares
    // in "Sobremesas", so code that draws from both can meet the same product twice. The
    // references all point at Recipe subgroups, whose four numbers are filled in; a new row has to
    // keep to those. Names are not unique across the catalogue: "Filé de tilápia" is a dish here
    // and a product in productGroups().
    static const std::vector<DishCategory> list = {
        { "Bebidas quentes",
            { "Café preto", "Café com leite", "Chá mate", "Chá de camomila", "Chocolate quente",
                "Leite quente", "Chá de erva-doce", "Cappuccino" },
            { "", "sem açúcar", "com canela", "com adoçante" }, { CafesChas, Leites },
            { Acucares } },
        { "Pães e frios",
            { "Pão com manteiga", "Pão de forma com queijo", "Misto quente",
                "Pão integral com requeijão", "Pão de queijo", "Torrada com geleia", "Pão de milho",
                "Tapioca com queijo", "Cuscuz", "Bolo de fubá" },
            { "", "na chapa", "com presunto", "com ovos mexidos" }, { Bolos, Queijos, Farinhas },
            { Embutidos, Ovos, Queijos } },
        { "Frutas",
            { "Banana", "Mamão", "Melancia", "Salada de frutas", "Abacaxi", "Melão", "Laranja",
                "Maçã", "Manga", "Uva" },
            { "", "em cubos", "em fatias", "com granola" }, { FrutasFrescas },
            { Acucares, Bolos } },
        { "Saladas",
            { "Alface com tomate", "Salada de repolho", "Salada de beterraba", "Salada de cenoura",
                "Salada de grão-de-bico", "Salada tropical", "Salada de pepino", "Vinagrete",
                "Salada de batata", "Salada de macarrão", "Tabule", "Salada de rúcula" },
            { "", "com molho de iogurte", "com azeite", "com ervas", "com gergelim" },
            { Legumes, Folhosas }, { TemperosVerdes, Oleos, Molhos, TemperosSecos } },
        { "Sopas",
            { "Sopa de legumes", "Canja de galinha", "Caldo verde", "Sopa de feijão",
                "Creme de abóbora", "Sopa de mandioquinha", "Creme de milho", "Sopa de ervilha",
                "Caldo de mandioca", "Sopa de macarrão" },
            { "", "com carne", "com frango", "com torradas" }, { Legumes, Feijoes, MassasS },
            { TemperosVerdes, TemperosSecos, Oleos } },
        { "Arroz",
            { "Arroz branco", "Arroz integral", "Arroz à grega", "Arroz com brócolis",
                "Arroz carreteiro", "Arroz de forno", "Arroz com cenoura", "Arroz temperado" },
            { "", "com alho", "com açafrão", "com salsa" }, { ArrozS },
            { TemperosVerdes, Oleos, TemperosSecos, Legumes } },
        { "Feijão e leguminosas",
            { "Feijão carioca", "Feijão preto", "Feijão tropeiro", "Feijoada", "Lentilha",
                "Grão-de-bico ensopado", "Feijão branco", "Tutu de feijão", "Baião de dois" },
            { "", "com bacon", "com linguiça", "com couve" }, { Feijoes },
            { Embutidos, TemperosVerdes, TemperosSecos, Oleos, Folhosas } },
        { "Carnes bovinas",
            { "Bife", "Carne assada", "Picadinho de carne", "Carne de panela",
                "Estrogonofe de carne", "Almôndegas", "Bife à parmegiana", "Cupim assado",
                "Costela", "Carne moída", "Escondidinho de carne", "Rocambole de carne" },
            { "", "ao molho madeira", "com legumes", "ao sugo", "com cebola", "na chapa",
                "à jardineira" },
            { Traseiros, Dianteiros, Moida, Costelas },
            { TemperosVerdes, TemperosSecos, Oleos, Conservas, Legumes } },
        { "Aves",
            { "Frango assado", "Filé de frango", "Frango ensopado", "Estrogonofe de frango",
                "Frango xadrez", "Coxa de frango", "Galinhada", "Fricassê de frango",
                "Peito de peru", "Frango grelhado" },
            { "", "ao molho de mostarda", "com ervas", "ao curry", "com legumes", "à passarinho" },
            { Frango, OutrasAves }, { TemperosVerdes, TemperosSecos, Oleos, Conservas, Leites } },
        { "Peixes e frutos do mar",
            { "Filé de tilápia", "Peixe ensopado", "Moqueca de peixe", "Merluza", "Bacalhoada",
                "Filé de pescada", "Isca de peixe", "Camarão", "Peixe assado",
                "Escondidinho de peixe" },
            { "", "ao molho de limão", "com legumes", "à dorê", "ao molho de tomate", "com ervas" },
            { PeixesFrescos, FrutosDoMar },
            { TemperosVerdes, TemperosSecos, Oleos, Molhos, Legumes } },
        { "Carnes suínas",
            { "Lombo assado", "Pernil assado", "Bisteca suína", "Costelinha suína",
                "Linguiça toscana", "Lombo recheado", "Carne de porco", "Pernil desfiado" },
            { "", "com abacaxi", "ao molho barbecue", "com ervas", "na chapa", "com cebola" },
            { CortesSuinos, Embutidos }, { TemperosVerdes, TemperosSecos, Oleos, FrutasFrescas } },
        { "Guarnições",
            { "Purê de batata", "Farofa", "Legumes refogados", "Batata sauté",
                "Macarrão alho e óleo", "Polenta", "Mandioca cozida", "Couve refogada",
                "Abobrinha refogada", "Batata frita", "Quibebe", "Cenoura glaceada" },
            { "", "com ervas", "com queijo", "com bacon", "ao forno" },
            { Legumes, MassasS, Farinhas, Milho },
            { TemperosVerdes, TemperosSecos, Oleos, Queijos } },
        { "Sobremesas",
            { "Pudim de leite", "Gelatina", "Mousse de maracujá", "Doce de leite", "Arroz-doce",
                "Canjica", "Bolo de chocolate", "Pavê", "Goiabada com queijo", "Sagu", "Manjar",
                "Brigadeiro de colher" },
            { "", "diet", "com calda", "com frutas", "com coco" },
            { Leites, Acucares, FrutasFrescas }, { Acucares, Ovos, Farinhas } },
        { "Sucos e refrescos",
            { "Suco de laranja", "Suco de maracujá", "Suco de acerola", "Suco de caju",
                "Refresco de uva", "Suco de goiaba", "Limonada", "Suco de manga",
                "Suco de abacaxi com hortelã" },
            { "", "sem açúcar", "com adoçante", "natural" }, { Polpas, FrutasFrescas },
            { Acucares, SucosBebidas } },
        { "Pratos vegetarianos",
            { "Omelete", "Quiche de legumes", "Lasanha de berinjela", "Hambúrguer de grão-de-bico",
                "Torta de legumes", "Escondidinho de legumes", "Ovos mexidos",
                "Berinjela à parmegiana", "Risoto de legumes", "Quibe de abóbora" },
            { "", "com queijo", "com ervas", "ao forno" }, { Legumes, Ovos, Feijoes },
            { TemperosVerdes, TemperosSecos, Queijos, Oleos, Farinhas } },
    };
    return list;
}

// Diets are a further factor next to dish names and variants. "Carnes bovinas" has 12 names and 7
// variants, which gives 84 combinations, and the 6 entries here raise that to 504. They belong to
// no category in particular, so the data itself does not rule out pairing "infantil" with "Café
// preto".
const std::vector<const char *> &dishDiets()
{
    static const std::vector<const char *> list
        = { "", "dieta branda", "hipossódico", "light", "infantil", "porção reduzida" };
    return list;
}

} // namespace DemoCatalog
