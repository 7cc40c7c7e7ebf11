/*
 * Fills an empty database at the latest schema version with generated demo rows, all in one
 * transaction that is rolled back when a step throws. The load first checks the database, then
 * runs one writer over the tables, then commits and installs the reports. The writer's steps hand
 * data on through its member vectors: branches, product leaves and dishes are remembered as they
 * are written, and recipes, menus and norms draw from them, so the order of the steps matters.
 * Random choices come from streams derived from the seed. On PostgreSQL the foreign keys are
 * dropped before the rows and put back before the commit.
 */
#include "db/DemoLoader.h"

#include "db/Credentials.h"
#include "db/DbError.h"
#include "db/DemoCatalog.h"
#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "db/ParamKeys.h"
#include "db/Schema.h"
#include "db/SplitMix64.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

using namespace DemoCatalog;
using Type = BulkInserter::Type;

namespace {

// Independent random streams, one per part of the data.
enum Stream : quint64 {
    // The values go into SplitMix64::stream together with the seed, so renumbering them changes
    // the data generated for the same seed. Append new streams at the end.
    BranchStream = 1,
    ProductStream,
    DishStream,
    RecipeStream,
    MenuStream,
    NormStream
};

// Only code, name, rescinded and processing reach FILIAL. Region and segment choose the branch's
// groups, and diners is the base of its menu numbers.
struct Branch
{
    Branch(const QString &branchName, Region branchRegion, Segment branchSegment)
        : name(branchName)
        , region(branchRegion)
        , segment(branchSegment)
    { }

    // Four digits from the position in m_branches, "0001" for the first. Empty until makeBranches
    // has picked all branches.
    QString code;
    QString name;
    Region region;
    Segment segment;
    bool rescinded = false;
    // Anchor of the branch's menu dates, which begin a quarter of the scale's days before it.
    QDate processing;
    int diners = 0; // lunch diners on a working day
};

struct Service
{
    const char *code;
    const char *name;
};

// The position in this array is the service index that menuOf() and the shares in dinersOn() use,
// so all three must keep the same order.
const std::array<Service, 3> services
    = { { { "CAF", "Café da manhã" }, { "ALM", "Almoço" }, { "JAN", "Jantar" } } };

// A third-level product, the only level that recipes and norms refer to. Group and subgroup rows
// are written without one.
struct Leaf
{
    QString code; // CDPRODUTO
    int subgroup; // index among all subgroups, in productGroups() order
    QString unit;
    // Copied from the subgroup for each leaf, but read only when the leaf goes into a recipe.
    DemoCatalog::Portion portion;
};

struct Dish
{
    QString code;
    // Index into dishCategories(), from 0; the prefix in the code is one higher.
    int category;
    // "P" for a standard dish open to all branches, otherwise the code of the one branch that owns
    // it.
    QString branch; // CDFILAUXPRAT
};

// One line of a service's daily menu: `count` dishes of one category (or of
// the categories in `rotation`, one per day in turn), each planned for
// `share` of the diners.
struct MenuLine
{
    // Must not be empty: the day's number modulo its size picks the category.
    std::vector<int> rotation;
    // Upper limit: a branch whose pool holds fewer dishes gets fewer rows.
    int count;
    // Fraction of the service's planned diners. The shares of one service add up to more than 1,
    // since a diner takes several dishes.
    double share;
};

// Takes a service index from 0 to 2 and does not check it. The tables are built on the first call
// and live to the end of the program, so the returned reference stays valid.
const std::vector<MenuLine> &menuOf(int service)
{
    // No category occurs in two lines of the same service. That keeps a dish from being drawn
    // twice for one service and day, because each line draws distinct dishes only within itself.
    static const std::array<std::vector<MenuLine>, 3> menus = { {
        { { { BebidasQuentes }, 2, 0.5 }, { { PaesFrios }, 2, 0.55 }, { { Frutas }, 1, 0.7 } },
        { { { Saladas }, 2, 0.55 }, { { Arroz }, 1, 0.9 }, { { Feijao }, 1, 0.85 },
            { { CarnesBovinas }, 1, 0.6 }, { { Aves, Peixes, CarnesSuinas }, 1, 0.35 },
            { { Guarnicoes }, 1, 0.8 }, { { Sobremesas }, 1, 0.9 }, { { Sucos }, 1, 0.8 },
            { { Vegetarianos }, 1, 0.08 } },
        { { { Sopas }, 1, 0.4 }, { { Saladas }, 1, 0.6 }, { { Arroz }, 1, 0.85 },
            { { Feijao }, 1, 0.8 }, { { CarnesBovinas, Aves, CarnesSuinas }, 1, 0.7 },
            { { Guarnicoes }, 1, 0.75 }, { { Sobremesas }, 1, 0.85 }, { { Sucos }, 1, 0.75 } },
    } };
    return menus[size_t(service)];
}

// How many dishes of each category a branch keeps in its rotation.
constexpr std::array<int, 15> poolSizes = { 3, 5, 6, 16, 8, 3, 4, 14, 12, 8, 8, 14, 12, 6, 6 };

// Catalog texts hold accented letters in UTF-8, so they must be decoded as such and not as
// Latin-1.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Null and empty words are skipped together with their separator, so "" can stand for "none" in
// the catalog: "Arroz", "", "cx 10 kg" gives "Arroz cx 10 kg" with single spaces.
QString joinWords(
    std::initializer_list<const char *> words, const QString &separator = QStringLiteral(" "))
{
    QString result;
    for (const char *word : words) {
        if (!word || !*word)
            continue;
        if (!result.isEmpty())
            result += separator;
        result += text(word);
    }
    return result;
}

// The width is a minimum: 7 at width 4 gives "0007", while 12345 at width 4 keeps all five digits.
QString padded(int number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

// Dividing by 1000.0 keeps the fraction: 150 grams become 0.15 kg.
double thousandths(int value)
{
    return value / 1000.0;
}

// Picks `count` distinct elements of `from` (fewer when it is smaller).
template <typename T> std::vector<T> pickDistinct(std::vector<T> from, int count, SplitMix64 &rng)
{
    const int n = int(from.size());
    count = std::min(count, n);
    // Partial Fisher-Yates shuffle: each step swaps a random element of the unpicked rest,
    // positions i to n - 1, into place i. With n = 5 and count = 2 the first draw covers five
    // elements and the second the remaining four. A count equal to n shuffles the whole list.
    for (int i = 0; i < count; ++i)
        std::swap(from[size_t(i)], from[size_t(i + rng.below(n - i))]);
    // Even when it shrinks, resize requires T to be default constructible, so Branch could not be
    // used here.
    from.resize(size_t(count));
    return from;
}

// Serves a single load: lists such as m_dishes, m_perCapitaLeaves and m_counts only grow, so a
// second writeAll on the same object would mix two data sets.
class DemoWriter
{
public:
    DemoWriter(QSqlDatabase db, const DemoScale &scale, quint64 seed, BulkInserter::Method method)
        : m_db(db)
        , m_scale(scale)
        , m_seed(seed)
        , m_method(method)
    { }

    // Branches come first because operators, groups, services and local dishes use their codes.
    // Recipes need the leaves and dishes, menus the dishes, norms the leaves. Tables whose codes
    // others refer to are thus filled before the ones referring to them.
    std::vector<std::pair<QString, qint64>> writeAll()
    {
        writeParameters();
        writeBranches();
        writeOperators();
        writeGroups();
        writeServices();
        writeProducts();
        writeDishes();
        writeRecipes();
        writeMenus();
        writeNorms();
        return m_counts;
    }

private:
    // The order of the columns fixes the order in which values must be passed to add().
    std::unique_ptr<BulkInserter> inserter(
        const char *table, std::vector<BulkInserter::Column> columns)
    {
        return std::make_unique<BulkInserter>(m_db, QString::fromLatin1(table), columns, m_method);
    }

    // The row count is read after finish(), and the report lists the tables in the order of these
    // calls.
    void done(BulkInserter &rows, const char *table)
    {
        rows.finish();
        m_counts.emplace_back(QString::fromLatin1(table), rows.rowCount());
    }

    // Stores the scale name and the seed beside the data, so a loaded database tells which inputs
    // its rows were generated from.
    void writeParameters()
    {
        auto rows = inserter("PARAMGERAL",
            { { QStringLiteral("CDPARAM"), Type::Text },
                { QStringLiteral("DSVALOR"), Type::Text } });
        rows->add({ text(ParamKeys::productPicture), text(DemoLoader::productPicture) });
        rows->add({ text(ParamKeys::dishPicture), text(DemoLoader::dishPicture) });
        rows->add({ text(ParamKeys::demoScale), m_scale.name });
        rows->add({ text(ParamKeys::demoSeed), QString::number(m_seed) });
        done(*rows, "PARAMGERAL");
    }

    // Takes the named branches first, then fills up to the scale with random pairs of branch kind
    // and city. If the pairs run out, there are fewer branches than the scale asks for.
    void makeBranches()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, BranchStream);
        for (const NamedBranch &named : namedBranches()) {
            // A scale smaller than the named list keeps only its first entries.
            if (int(m_branches.size()) == m_scale.branches)
                break;
            m_branches.emplace_back(text(named.name), named.region, named.segment);
        }
        struct Candidate
        {
            QString name;
            Region region;
            Segment segment;
        };
        std::vector<Candidate> candidates;
        for (const BranchKind &kind : branchKinds()) {
            for (const City &city : cities()) {
                const QString name = joinWords({ kind.word, city.name });
                // Longer names are left out rather than cut, so two of them cannot collapse into
                // the same text.
                if (name.size() <= 30)
                    candidates.push_back({ name, city.region, kind.segment });
            }
        }
        // The whole list is shuffled, not just the number still needed, because candidates that
        // repeat a name already present are dropped on the way.
        for (const Candidate &candidate : pickDistinct(candidates, int(candidates.size()), rng)) {
            if (int(m_branches.size()) >= m_scale.branches)
                break;
            const bool taken = std::any_of(m_branches.begin(), m_branches.end(),
                [&](const Branch &b) { return b.name == candidate.name; });
            if (!taken)
                m_branches.emplace_back(candidate.name, candidate.region, candidate.segment);
        }
        // Runs once the list is final, so codes are gapless. The random draws for one branch
        // follow those of the branch before it, so adding a draw here changes the values of all
        // later branches.
        for (size_t i = 0; i < m_branches.size(); ++i) {
            Branch &branch = m_branches[i];
            branch.code = padded(int(i) + 1, 4);
            // The fourth branch is always rescinded; one in ten of the others.
            branch.rescinded = i == 3 || (i >= namedBranches().size() && rng.chance(10));
            // The base date is a Monday and i % 5 adds at most four days, so processing dates fall
            // on Monday to Friday: branch 0 on Monday, 4 on Friday, 5 on Monday again.
            branch.processing = DemoLoader::baseDate().addDays(qint64(i % 5));
            branch.diners = dinersOf(branch.segment, rng);
        }
    }

    // The result is the lunch figure of a working day; dinersOn() scales it for other services and
    // for weekends.
    static int dinersOf(Segment segment, SplitMix64 &rng)
    {
        switch (segment) {
        case Segment::Saude:
            return rng.between(300, 900);
        case Segment::Industria:
            return rng.between(300, 2000);
        case Segment::Educacao:
            return rng.between(200, 800);
        case Segment::Corporativo:
            return rng.between(120, 600);
        }
        // Reached only with a value outside the enumerators.
        return 100;
    }

    // Must run before every step that loops over m_branches. A rescinded branch differs only in
    // its flag: later steps do not skip it, so it gets services, menus and norms too.
    void writeBranches()
    {
        makeBranches();
        auto rows = inserter("FILIAL",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("NMFILIAL"), Type::Text },
                { QStringLiteral("IDCNTRRESC"), Type::Text },
                { QStringLiteral("DTPROCESSO"), Type::Date } });
        for (const Branch &branch : m_branches) {
            rows->add({ branch.code, branch.name,
                branch.rescinded ? QStringLiteral("S") : QStringLiteral("N"), branch.processing });
        }
        done(*rows, "FILIAL");
    }

    // The salt is the first 16 bytes of a digest over the seed and the operator's code. Equal
    // seeds therefore give equal salts from load to load, while the operators of one load get
    // different ones.
    QString demoHash(const char *code, const char *password) const
    {
        const QByteArray material = "krd-demo-salt:" + QByteArray::number(m_seed) + ':' + code;
        const QByteArray salt
            = QCryptographicHash::hash(material, QCryptographicHash::Sha256).left(16);
        return Credentials::hash(text(password), salt);
    }

    void writeOperators()
    {
        struct Operator
        {
            const char *code;
            const char *name;
            const char *password;
        };
        const std::array<Operator, 4> operators = { {
            { DemoLoader::operatorAll, "Maria Aparecida Souza", "supervisor" },
            { DemoLoader::operatorRegional, "João Carlos Pereira", "regional" },
            { DemoLoader::operatorOneBranch, "Ana Beatriz Lima", "nutricionista" },
            { DemoLoader::operatorNoBranch, "Carlos Eduardo Rocha", "novato" },
        } };
        auto rows = inserter("OPERADOR",
            { { QStringLiteral("CDOPERADOR"), Type::Text },
                { QStringLiteral("NMOPERADOR"), Type::Text },
                { QStringLiteral("DSSENHAHASH"), Type::Text } });
        for (const Operator &op : operators)
            rows->add({ text(op.code), text(op.name), demoHash(op.code, op.password) });
        // The operators are finished before the first FILIOPER row is added, as those rows refer
        // to them.
        done(*rows, "OPERADOR");

        // The links give the operators different reach: all branches, those of Region::Sudeste,
        // just the first branch, and none for operatorNoBranch, which gets no row.
        auto links = inserter("FILIOPER",
            { { QStringLiteral("CDOPERADOR"), Type::Text },
                { QStringLiteral("CDFILIAL"), Type::Text } });
        for (const Branch &branch : m_branches)
            links->add({ text(DemoLoader::operatorAll), branch.code });
        for (const Branch &branch : m_branches) {
            if (branch.region == Region::Sudeste)
                links->add({ text(DemoLoader::operatorRegional), branch.code });
        }
        // Needs at least one branch, since front() on an empty vector is undefined.
        links->add({ text(DemoLoader::operatorOneBranch), m_branches.front().code });
        done(*links, "FILIOPER");
    }

    // Puts each branch into two groups, one for its region and one for its segment, so
    // GRUPFILIITEM gets twice as many rows as there are branches.
    void writeGroups()
    {
        const std::array<Region, 5> regions = { Region::Sul, Region::Sudeste, Region::CentroOeste,
            Region::Nordeste, Region::Norte };
        const std::array<Segment, 4> segments
            = { Segment::Saude, Segment::Industria, Segment::Educacao, Segment::Corporativo };
        // Group codes come from the enum values: regions take 1 to 5, segments 6 to 9, and the
        // empty group 10. Region::Sudeste (1) becomes "0000000002" and Segment::Saude (0)
        // "0000000006". A sixth region would collide with the first segment.
        auto regionCode = [](Region r) { return padded(int(r) + 1, 10); };
        auto segmentCode = [](Segment s) { return padded(int(s) + 6, 10); };

        auto rows = inserter("GRUPFILI",
            { { QStringLiteral("CDGRUPFILI"), Type::Text },
                { QStringLiteral("NMGRUPFILI"), Type::Text } });
        for (Region region : regions)
            rows->add({ regionCode(region), text(regionName(region)) });
        for (Segment segment : segments)
            rows->add(
                { segmentCode(segment), QStringLiteral("Segmento ") + text(segmentName(segment)) });
        rows->add(
            { padded(10, 10), QStringLiteral("Contratos em implantação") }); // deliberately empty
        done(*rows, "GRUPFILI");

        auto items = inserter("GRUPFILIITEM",
            { { QStringLiteral("CDGRUPFILI"), Type::Text },
                { QStringLiteral("CDFILIAL"), Type::Text } });
        for (const Branch &branch : m_branches) {
            items->add({ regionCode(branch.region), branch.code });
            items->add({ segmentCode(branch.segment), branch.code });
        }
        done(*items, "GRUPFILIITEM");
    }

    // Every branch offers all three services, and menus and norms rely on that when they use the
    // same codes.
    void writeServices()
    {
        auto rows = inserter("SERVICO",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("CDSERVFILI"), Type::Text },
                { QStringLiteral("NMSERVICO"), Type::Text } });
        for (const Branch &branch : m_branches) {
            for (const Service &service : services)
                rows->add({ branch.code, text(service.code), text(service.name) });
        }
        done(*rows, "SERVICO");
    }

    // Leaves per subgroup: in proportion to how many distinct names the
    // subgroup can make, at most 999 (the last level has three digits).
    std::vector<int> leafCounts(int leaves) const
    {
        // Filled group by group, then subgroup by subgroup, the same order in which writeProducts
        // counts subIndex; the result is read by that index.
        std::vector<int> combos;
        for (const ProductGroup &group : productGroups()) {
            for (const ProductSubgroup &sub : group.subgroups) {
                combos.push_back(int(sub.bases.size() * sub.variants.size() * sub.packs.size()
                    * productGrades().size()));
            }
        }
        // The 0.0 makes the sum a double. With an integer sum, c / total below would be an integer
        // division and give 0 for nearly every subgroup.
        const double total = std::accumulate(combos.begin(), combos.end(), 0.0);
        std::vector<int> counts;
        int assigned = 0;
        for (int c : combos) {
            // Rounded down, so the shares do not exceed the total: with 1000 leaves, a subgroup
            // making 300 of 900 names gets 333.
            counts.push_back(std::min(999, int(leaves * (c / total))));
            assigned += counts.back();
        }
        // Hands out what rounding and the limit left over, one leaf per subgroup in turn: 10
        // leaves over three equal subgroups start as 3, 3, 3 and end as 4, 3, 3. The loop ends
        // only if leaves is at most 999 times the number of subgroups.
        for (size_t i = 0; assigned < leaves; i = (i + 1) % counts.size()) {
            if (counts[i] < 999) {
                ++counts[i];
                ++assigned;
            }
        }
        return counts;
    }

    // Reads the combination as a number with mixed digits: grade changes fastest, then pack,
    // variant and base. With 3 grades, 2 packs, 2 variants and 2 bases, 17 gives grade 2, pack 1,
    // variant 0 and base 1, counting from 0. Each list needs at least one entry, "" for none, or
    // the divisions fail.
    static QString leafName(const ProductSubgroup &sub, int combination)
    {
        const int grades = int(productGrades().size());
        const int packs = int(sub.packs.size());
        const int variants = int(sub.variants.size());
        const int combos = int(sub.bases.size()) * variants * packs * grades;
        // Numbers past the last combination start over with a suffix: with 24 combinations, 30 has
        // the words of number 6 followed by " (2)".
        const int round = combination / combos;
        int rest = combination % combos;
        const char *grade = productGrades()[size_t(rest % grades)];
        rest /= grades;
        const char *pack = sub.packs[size_t(rest % packs)];
        rest /= packs;
        const char *variant = sub.variants[size_t(rest % variants)];
        rest /= variants;
        QString name = joinWords({ sub.bases[size_t(rest)], variant, pack, grade });
        if (round > 0)
            name += QStringLiteral(" (%1)").arg(round + 1);
        return name.left(50);
    }

    // Writes the tree depth first. CDPRODUTO is one running number over all levels, while
    // CDARVPROD grows by level with 2, 2 and 3 digits: "01", then "0101", then "0101001". Leaves
    // are also kept in memory for recipes and norms.
    void writeProducts()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, ProductStream);
        int subgroupCount = 0;
        for (const ProductGroup &group : productGroups())
            subgroupCount += int(group.subgroups.size());
        // Group and subgroup rows count towards the scale, so the table ends up with exactly
        // m_scale.products rows.
        const int leaves = m_scale.products - int(productGroups().size()) - subgroupCount;
        // Also catches a negative number of leaves, before any product row is written.
        if (leaves < subgroupCount)
            throw DbError(QStringLiteral("demo scale %1 has too few products for the product tree")
                              .arg(m_scale.name));
        const std::vector<int> counts = leafCounts(leaves);

        auto rows = inserter("PRODUTO",
            { { QStringLiteral("CDPRODUTO"), Type::Text },
                { QStringLiteral("CDARVPROD"), Type::Text },
                { QStringLiteral("NMPRODUTO"), Type::Text },
                { QStringLiteral("CDNVPRODUTO"), Type::Integer },
                { QStringLiteral("SGUNIDADE"), Type::Text } });
        int sequence = 0;
        auto nextCode = [&] { return padded(++sequence, 6); };
        // One entry per subgroup of the whole tree. Those not used for recipes keep an empty list,
        // so the running index stays valid.
        m_recipeLeaves.assign(size_t(subgroupCount), {});
        m_firstSubgroup.clear();
        size_t subIndex = 0;
        for (size_t g = 0; g < productGroups().size(); ++g) {
            const ProductGroup &group = productGroups()[g];
            const QString groupTree = padded(int(g) + 1, 2);
            m_firstSubgroup.push_back(int(subIndex));
            // Only leaves have a unit. The null is typed as a string to match the column.
            rows->add({ nextCode(), groupTree, text(group.name), 1,
                QVariant(QMetaType::fromType<QString>()) });
            for (size_t s = 0; s < group.subgroups.size(); ++s, ++subIndex) {
                const ProductSubgroup &sub = group.subgroups[s];
                const QString subTree = groupTree + padded(int(s) + 1, 2);
                rows->add({ nextCode(), subTree, text(sub.name), 2,
                    QVariant(QMetaType::fromType<QString>()) });
                const int combos = int(sub.bases.size() * sub.variants.size() * sub.packs.size()
                    * productGrades().size());
                // Long enough for both cases: with 24 combinations and 30 leaves it holds 0 to 29,
                // and the last six become second-round names.
                std::vector<int> order(size_t(std::max(combos, counts[subIndex])));
                std::iota(order.begin(), order.end(), 0);
                // Drawn without repetition, so no combination number occurs twice in a subgroup.
                std::vector<int> names = pickDistinct(order, counts[subIndex], rng);
                std::sort(names.begin(), names.end()); // products of one base stay together
                for (int leaf = 0; leaf < counts[subIndex]; ++leaf) {
                    const Leaf product { nextCode(), int(subIndex), text(sub.unit), sub.portion };
                    rows->add({ product.code, subTree + padded(leaf + 1, 3),
                        leafName(sub, names[size_t(leaf)]), 3, product.unit });
                    keepLeaf(product, sub.use);
                }
            }
        }
        done(*rows, "PRODUTO");
    }

    // Recipe leaves stay separated by subgroup because dish categories choose their subgroups. The
    // other two uses go into flat lists, as norms draw from all of them alike.
    void keepLeaf(const Leaf &leaf, Use use)
    {
        switch (use) {
        case Use::Recipe:
            m_recipeLeaves[size_t(leaf.subgroup)].push_back(leaf);
            break;
        case Use::PerCapita:
            m_perCapitaLeaves.push_back(leaf);
            break;
        case Use::Fixed:
            m_fixedLeaves.push_back(leaf);
            break;
        }
    }

    // Names are not checked for repeats: two dishes may share one, and the code tells them apart.
    static QString dishName(const DishCategory &category, SplitMix64 &rng)
    {
        const char *base = category.bases[size_t(rng.below(int(category.bases.size())))];
        // The list may itself contain "", so at least 30 percent of the dishes have no
        // preparation.
        const char *preparation = rng.chance(30)
            ? ""
            : category.preparations[size_t(rng.below(int(category.preparations.size())))];
        const char *diet
            = rng.chance(65) ? "" : dishDiets()[size_t(rng.below(int(dishDiets().size())))];
        QString name = joinWords({ base, preparation });
        // A diet is added whole or not at all: " - dieta branda" takes 15 characters, so it fits a
        // name of 25 and is dropped for one of 26.
        if (*diet) {
            const QString withDiet = name + QStringLiteral(" - ") + text(diet);
            if (withDiet.size() <= 40)
                name = withDiet;
        }
        // An overlong name falls back to the base alone, so it does not break off inside the
        // preparation. The final cut matters only for a base above 40.
        if (name.size() > 40)
            name = text(base);
        return name.left(40);
    }

    // Deals dishes to the categories in turn, so their sizes differ by at most one. With 15
    // categories, dish 0 gets code "0010001", dish 1 "0020001" and dish 15 "0010002".
    void writeDishes()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, DishStream);
        const int categories = int(dishCategories().size());
        std::vector<int> sequence(size_t(categories), 0);
        m_dishesByCategory.assign(size_t(categories), {});
        auto rows = inserter("PRATO",
            { { QStringLiteral("CDPRATO"), Type::Text }, { QStringLiteral("NMPRATO"), Type::Text },
                { QStringLiteral("CDFILAUXPRAT"), Type::Text } });
        for (int i = 0; i < m_scale.dishes; ++i) {
            const int category = i % categories;
            const int number = ++sequence[size_t(category)];
            Dish dish { padded(category + 1, 3) + padded(number, 4), category,
                QStringLiteral("P") };
            // One dish in ten belongs to one branch (a local recipe).
            if (rng.chance(10))
                dish.branch = m_branches[size_t(rng.below(int(m_branches.size())))].code;
            rows->add(
                { dish.code, dishName(dishCategories()[size_t(category)], rng), dish.branch });
            // Kept twice: in creation order for the recipes, and by category for the branch pools.
            m_dishes.push_back(dish);
            m_dishesByCategory[size_t(category)].push_back(dish);
        }
        done(*rows, "PRATO");
    }

    // The recipe leaves of some subgroups of the catalog.
    std::vector<const Leaf *> poolOf(const std::vector<SubgroupRef> &subgroups) const
    {
        // Holds pointers into m_recipeLeaves, so the leaves must be complete before this is called
        // and must not change while a pool is in use.
        std::vector<const Leaf *> pool;
        for (const SubgroupRef &ref : subgroups) {
            // The reference counts subgroups within its group, so the group's first index is
            // added: if group 0 has three subgroups, group 1 starts at 3 and its subgroup 1 is
            // entry 4.
            for (const Leaf &leaf :
                m_recipeLeaves[size_t(m_firstSubgroup[size_t(ref.group)] + ref.subgroup)])
                pool.push_back(&leaf);
        }
        return pool;
    }

    // Every recipe has one or two main products of its category and a few
    // minor ones (seasoning, fat, sugar, garnish), each in a kitchen's
    // quantity per portion.
    void writeRecipes()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, RecipeStream);
        auto rows = inserter("FICHATEC",
            { { QStringLiteral("CDPRATO"), Type::Text },
                { QStringLiteral("CDPRODUTO"), Type::Text },
                { QStringLiteral("QTPORCAO"), Type::Decimal } });
        // Built once per category and indexed by dish.category, which saves collecting the same
        // leaves again for each dish.
        std::vector<std::vector<const Leaf *>> mainPools;
        std::vector<std::vector<const Leaf *>> otherPools;
        for (const DishCategory &category : dishCategories()) {
            mainPools.push_back(poolOf(category.mainSubgroups));
            otherPools.push_back(poolOf(category.otherSubgroups));
        }
        for (const Dish &dish : m_dishes) {
            // A number of draws, not of rows: repeated products and empty pools make the recipe
            // shorter.
            const int total = rng.between(9, 14);
            const int main = rng.between(1, 2);
            // Shared by main and minor draws, so a product found in both pools still appears once
            // per dish.
            std::vector<QString> used;
            for (int i = 0; i < total; ++i) {
                const bool isMain = i < main;
                const std::vector<const Leaf *> &pool
                    = (isMain ? mainPools : otherPools)[size_t(dish.category)];
                // A subgroup can end up without leaves at a small scale, and drawing from an empty
                // pool would have no valid index.
                if (pool.empty())
                    continue;
                const Leaf &leaf = *pool[size_t(rng.below(int(pool.size())))];
                if (std::find(used.begin(), used.end(), leaf.code) != used.end())
                    continue; // drawn twice: the recipe gets one product fewer
                used.push_back(leaf.code);
                rows->add({ dish.code, leaf.code, portion(leaf, isMain, rng) });
            }
        }
        done(*rows, "FICHATEC");
    }

    // Quantity per portion in the product's unit: grams or millilitres as
    // thousandths of kg or l, units in tenths.
    static double portion(const Leaf &leaf, bool main, SplitMix64 &rng)
    {
        // Chooses the range by role and the divisor by unit: an amount of 150 is 0.15 for a "kg"
        // or "l" product, while 15 of a "un" product is 1.5.
        const DemoCatalog::Portion &range = leaf.portion;
        const int amount = main ? rng.between(range.mainLow, range.mainHigh)
                                : rng.between(range.otherLow, range.otherHigh);
        if (leaf.unit == QLatin1String("un"))
            return amount / 10.0;
        return thousandths(amount);
    }

    // Planned diners of one service on one day.
    static int dinersOn(const Branch &branch, int service, const QDate &day, SplitMix64 &rng)
    {
        // Indexed like the services array. Lunch is 1.0 because branch.diners already is the lunch
        // figure.
        static constexpr std::array<double, 3> serviceShare = { 0.55, 1.0, 0.35 };
        double diners = branch.diners * serviceShare[size_t(service)];
        // Qt numbers the days from Monday = 1, so 6 and 7 are the weekend. A Corporativo branch
        // with 500 diners plans 500 * 0.12 = 60 Saturday lunches, which the variation below turns
        // into 55 to 65.
        if (day.dayOfWeek() >= 6) {
            switch (branch.segment) {
            case Segment::Saude:
                diners *= 0.9;
                break;
            case Segment::Industria:
                diners *= 0.6;
                break;
            case Segment::Educacao:
            case Segment::Corporativo:
                diners *= 0.12;
                break;
            }
        }
        diners *= rng.between(92, 108) / 100.0;
        // A small branch on a weekend can fall below this, and the floor of 5 keeps every planned
        // service in use.
        return std::max(5, int(std::lround(diners)));
    }

    // The dishes of one category that a branch rotates: its own dishes first,
    // then standard ones.
    std::vector<std::vector<QString>> branchPools(const Branch &branch, SplitMix64 &rng) const
    {
        std::vector<std::vector<QString>> pools(dishCategories().size());
        for (size_t c = 0; c < pools.size(); ++c) {
            std::vector<QString> own;
            std::vector<QString> standard;
            // Dishes owned by other branches match neither test and stay out of the pool.
            for (const Dish &dish : m_dishesByCategory[c]) {
                if (dish.branch == branch.code)
                    own.push_back(dish.code);
                else if (dish.branch == QLatin1String("P"))
                    standard.push_back(dish.code);
            }
            // poolSizes needs an entry for every category of the catalog.
            const int wanted = poolSizes[c];
            std::vector<QString> pool = pickDistinct(own, wanted, rng);
            // Standard dishes fill what the branch's own leave open: of 16 wanted, 3 own dishes
            // leave 13. The difference cannot be negative, because at most `wanted` own dishes
            // were picked.
            for (const QString &code : pickDistinct(standard, wanted - int(pool.size()), rng))
                pool.push_back(code);
            pools[c] = pool;
        }
        return pools;
    }

    // Writes one PREVREFEICAO row per branch, service and day, and the CARDAPIO rows based on it
    // in the same pass. Both inserters are therefore open at once and receive rows alternately.
    void writeMenus()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, MenuStream);
        auto diners = inserter("PREVREFEICAO",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("CDSERVFILI"), Type::Text },
                { QStringLiteral("DTREFEICAO"), Type::Date },
                { QStringLiteral("QTREFEICAO"), Type::Integer } });
        auto menu = inserter("CARDAPIO",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("CDSERVFILI"), Type::Text },
                { QStringLiteral("DTCARDAPIO"), Type::Date },
                { QStringLiteral("CDPRATO"), Type::Text },
                { QStringLiteral("QTREFEICAO"), Type::Integer } });
        for (const Branch &branch : m_branches) {
            const std::vector<std::vector<QString>> pools = branchPools(branch, rng);
            // Integer division: 30 days start 7 days before the processing date and run to 22 days
            // after it.
            const QDate first = branch.processing.addDays(-(m_scale.days / 4));
            for (int s = 0; s < int(services.size()); ++s) {
                const QString service = text(services[size_t(s)].code);
                for (int d = 0; d < m_scale.days; ++d) {
                    const QDate day = first.addDays(d);
                    // ISO text binds the same on both engines and saves a
                    // conversion per row.
                    const QString dayText = day.toString(Qt::ISODate);
                    const int planned = dinersOn(branch, s, day, rng);
                    diners->add({ branch.code, service, dayText, planned });
                    for (const MenuLine &line : menuOf(s)) {
                        // Turns by the day's position in the period, not by weekday. With three
                        // categories, day 4 takes the one at index 1.
                        const int category = line.rotation[size_t(d) % line.rotation.size()];
                        // The pool is passed by value, so each day draws from the full pool again
                        // and dishes may return on later days.
                        for (const QString &dish :
                            pickDistinct(pools[size_t(category)], line.count, rng)) {
                            // Portions follow the planned diners: 400 diners at a share of 0.35
                            // give 140, varied by up to 5 percent either way.
                            const int portions = int(
                                std::lround(planned * line.share * rng.between(95, 105) / 100.0));
                            // Rounding can reach 0, as with 5 diners at a share of 0.08, but a
                            // dish on the menu gets at least one portion.
                            menu->add(
                                { branch.code, service, dayText, dish, std::max(1, portions) });
                        }
                    }
                }
            }
        }
        done(*diners, "PREVREFEICAO");
        done(*menu, "CARDAPIO");
    }

    // Draws a separate set of products for each branch and service. They are distinct within the
    // set, so a product has at most one row per branch, service and table. A list shorter than the
    // drawn count is used whole.
    void writeNorms()
    {
        SplitMix64 rng = SplitMix64::stream(m_seed, NormStream);
        auto perCapita = inserter("PERCAPITA",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("CDSERVFILI"), Type::Text },
                { QStringLiteral("CDPRODUTO"), Type::Text },
                { QStringLiteral("QTPERCAPITA"), Type::Decimal } });
        auto fixed = inserter("CONSFIXO",
            { { QStringLiteral("CDFILIAL"), Type::Text },
                { QStringLiteral("CDSERVFILI"), Type::Text },
                { QStringLiteral("CDPRODUTO"), Type::Text },
                { QStringLiteral("QTDIARIA"), Type::Decimal } });
        for (const Branch &branch : m_branches) {
            for (const Service &service : services) {
                for (const Leaf &leaf : pickDistinct(m_perCapitaLeaves, rng.between(8, 12), rng))
                    perCapita->add(
                        { branch.code, text(service.code), leaf.code, perCapitaAmount(leaf, rng) });
                for (const Leaf &leaf : pickDistinct(m_fixedLeaves, rng.between(4, 7), rng))
                    fixed->add(
                        { branch.code, text(service.code), leaf.code, dailyAmount(leaf, rng) });
            }
        }
        done(*perCapita, "PERCAPITA");
        done(*fixed, "CONSFIXO");
    }

    // Per person, so whole pieces for "un", 50 to 200 ml for "l" and 5 to 30 g otherwise, the last
    // two stored as fractions of the unit.
    static double perCapitaAmount(const Leaf &leaf, SplitMix64 &rng)
    {
        if (leaf.unit == QLatin1String("un"))
            return rng.between(1, 2);
        if (leaf.unit == QLatin1String("l"))
            return thousandths(rng.between(50, 200));
        return thousandths(rng.between(5, 30));
    }

    // An amount per day that does not depend on the number of diners: whole pieces, or 0.5 to 5.0
    // of the unit in steps of a tenth.
    static double dailyAmount(const Leaf &leaf, SplitMix64 &rng)
    {
        if (leaf.unit == QLatin1String("un"))
            return rng.between(1, 10);
        return rng.between(5, 50) / 10.0;
    }

    // A QSqlDatabase copy refers to the same connection, so the writer works inside the
    // transaction that load() opened.
    QSqlDatabase m_db;
    DemoScale m_scale;
    quint64 m_seed;
    BulkInserter::Method m_method;
    std::vector<std::pair<QString, qint64>> m_counts;
    std::vector<Branch> m_branches;
    std::vector<std::vector<Leaf>> m_recipeLeaves; // per subgroup
    std::vector<int> m_firstSubgroup; // per product group: index of its first subgroup
    // These two lists take in leaves from all subgroups of their use, in the order of the product
    // tree.
    std::vector<Leaf> m_perCapitaLeaves;
    std::vector<Leaf> m_fixedLeaves;
    std::vector<Dish> m_dishes;
    std::vector<std::vector<Dish>> m_dishesByCategory;
};

// Any other driver is handled with SQLite's statements in load().
bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// Turns a failed statement into a DbError, which inside the load's try block leads to the
// rollback.
void exec(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DbError(QStringLiteral("%1 failed: %2").arg(statement, query.lastError().text()));
}

// Runs before the transaction starts. The version must match exactly, so a newer schema is refused
// as well as an older one.
void checkEmpty(QSqlDatabase &db)
{
    const int version = Migrations::currentVersion(db);
    if (version != Schema::latestVersion())
        throw DbError(
            QStringLiteral("the database schema is at version %1, not %2: create it with init or "
                           "bring it up with migrate before loading demo data")
                .arg(version)
                .arg(Schema::latestVersion()));
    // Stops at the first table that holds a row. Table names cannot be bound as parameters, so
    // they are put into the text; they come from the schema's own list.
    for (const Schema::ReferenceTable &table : Schema::referenceTables()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.name)))
            throw DbError(QStringLiteral("cannot read table %1: %2")
                              .arg(table.name, query.lastError().text()));
        if (query.next())
            throw DbError(
                QStringLiteral("table %1 already holds rows: demo data is loaded into an empty "
                               "database only, nothing was changed")
                    .arg(table.name));
    }
}

// PostgreSQL checks a foreign key with a trigger per inserted row, which
// more than doubles the load. Inside the load's transaction the reference
// tables' foreign keys are dropped and re-created after the rows are in:
// re-creating one checks all rows in a single join, and a failure rolls the
// schema back with the rows.
class DeferredForeignKeys
{
public:
    // Needs an open transaction, since only its rollback brings the dropped keys back if the load
    // fails.
    explicit DeferredForeignKeys(QSqlDatabase &db)
        : m_db(db)
    {
        // PostgreSQL folds unquoted names to lower case, and the catalog query compares against
        // that form.
        QStringList tables;
        for (const Schema::ReferenceTable &table : Schema::referenceTables())
            tables << table.name.toLower();
        QSqlQuery query(db);
        // Finds the keys declared on the reference tables, not those of other tables pointing at
        // them. The definition text is taken from the server so it can be reused unchanged, and
        // the sorting gives a fixed order for dropping and re-creating.
        query.prepare(QStringLiteral(
            "SELECT c.conrelid::regclass::text, quote_ident(c.conname),"
            " pg_get_constraintdef(c.oid) FROM pg_constraint c"
            " WHERE c.contype = 'f' AND c.conrelid::regclass::text = ANY (CAST(? AS TEXT[]))"
            " ORDER BY 1, 2"));
        // The names are passed as one array literal, such as {filial,prato}, which the statement
        // casts to TEXT[].
        query.addBindValue(QStringLiteral("{") + tables.join(QLatin1Char(',')) + QLatin1Char('}'));
        if (!query.exec())
            throw DbError(
                QStringLiteral("cannot read the foreign keys: %1").arg(query.lastError().text()));
        // All keys are read into memory first, because once a constraint is dropped its definition
        // is gone from the catalog.
        while (query.next())
            m_keys.push_back({ query.value(0).toString(), query.value(1).toString(),
                query.value(2).toString() });
        for (const Key &key : m_keys)
            exec(
                m_db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(key.table, key.name));
    }

    // Has to be called explicitly after the last row and before the commit. There is no destructor
    // doing it: after a failure the transaction is aborted and the rollback restores the keys.
    void restore()
    {
        for (const Key &key : m_keys)
            exec(m_db,
                QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3")
                    .arg(key.table, key.name, key.definition));
    }

private:
    struct Key
    {
        QString table;
        QString name; // quoted identifier
        QString definition; // "FOREIGN KEY (...) REFERENCES ...", as the catalog gives it
    };
    // A reference, so the connection object must outlive this one.
    QSqlDatabase &m_db;
    std::vector<Key> m_keys;
};

} // namespace

// A fixed Monday instead of the current day, so the same scale and seed give the same dates
// whenever the load runs.
QDate DemoLoader::baseDate()
{
    return QDate(2026, 3, 2);
}

DemoLoader::Report DemoLoader::load(
    QSqlDatabase db, const DemoScale &scale, quint64 seed, BulkInserter::Method postgresMethod)
{
    QElapsedTimer timer;
    timer.start();
    checkEmpty(db);
    const bool postgres = isPostgres(db);
    // The caller's choice of method counts only on PostgreSQL; elsewhere rows go in with multi-row
    // inserts.
    const BulkInserter::Method method = postgres ? postgresMethod : BulkInserter::Method::MultiRow;
    Report report;
    if (postgres) {
        if (!db.transaction())
            throw DbError(
                QStringLiteral("cannot start a transaction: %1").arg(db.lastError().text()));
    } else {
        // IMMEDIATE takes SQLite's write lock now, so a competing writer shows up before any row
        // is generated. As the transaction is opened by a plain statement, it is also ended by
        // plain COMMIT or ROLLBACK.
        exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    try {
        std::unique_ptr<DeferredForeignKeys> foreignKeys;
        if (postgres)
            foreignKeys = std::make_unique<DeferredForeignKeys>(db);
        report.rows = DemoWriter(db, scale, seed, method).writeAll();
        // Re-creating the keys checks all the new rows, so it must precede the commit for a
        // violation to undo the load.
        if (foreignKeys)
            foreignKeys->restore();
        if (postgres) {
            // commit() reports failure by its return value, so it is turned into an exception to
            // reach the rollback below.
            if (!db.commit())
                throw DbError(QStringLiteral("commit of the demo data failed: %1")
                                  .arg(db.lastError().text()));
        } else {
            exec(db, QStringLiteral("COMMIT"));
        }
    } catch (...) {
        // The outcome of the rollback is ignored on purpose of the rethrow: the caller gets the
        // error that stopped the load.
        if (postgres)
            db.rollback();
        else
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Refreshes the planner's statistics, which do not yet reflect the bulk load. The rows are
    // committed by now, so an error here or in the reports reaches the caller but leaves the data
    // in place.
    if (postgres)
        exec(db, QStringLiteral("ANALYZE"));
    installDemoReports(db);
    // Covers the whole call, from the empty check to the reports.
    report.seconds = timer.nsecsElapsed() / 1e9;
    return report;
}
