#pragma once

#include <vector>

// The words the demo data is made of: places and kinds of branches, the
// product tree, dish categories and what their recipes use. Texts are UTF-8.
namespace DemoCatalog {

enum class Region { Sul, Sudeste, CentroOeste, Nordeste, Norte };
enum class Segment { Saude, Industria, Educacao, Corporativo };

struct City
{
    const char *name;
    Region region;
};

struct BranchKind
{
    const char *word; // first word of a branch name: "Hospital", "Refinaria", ...
    Segment segment;
};

// Branches every demo database starts with, whatever its scale and seed.
struct NamedBranch
{
    const char *name;
    Region region;
    Segment segment;
};

// What a subgroup of products is used for besides recipes.
enum class Use { Recipe, PerCapita, Fixed };

// What one portion of a dish takes of a product, in thousandths of the
// product's unit (grams of a "kg" product, millilitres of a "l" one) or in
// tenths of a unit for "un": as a main ingredient and as a minor one.
struct Portion
{
    int mainLow = 0;
    int mainHigh = 0;
    int otherLow = 0;
    int otherHigh = 0;
};

struct ProductSubgroup
{
    const char *name;
    const char *unit; // SGUNIDADE of its products: "kg", "l" or "un"
    Use use;
    std::vector<const char *> bases; // "Alcatra bovina"
    std::vector<const char *> variants; // "em cubos"; "" for none
    std::vector<const char *> packs; // "cx 10 kg"
    Portion portion; // for Use::Recipe
};

// A subgroup by its place in productGroups(): group, then subgroup in it.
struct SubgroupRef
{
    int group;
    int subgroup;
};

struct ProductGroup
{
    const char *name;
    std::vector<ProductSubgroup> subgroups;
};

// Dish categories, in the order of dishCategories(); category N has the dish
// code prefix N + 1 ("001" ...).
enum DishKind {
    BebidasQuentes,
    PaesFrios,
    Frutas,
    Saladas,
    Sopas,
    Arroz,
    Feijao,
    CarnesBovinas,
    Aves,
    Peixes,
    CarnesSuinas,
    Guarnicoes,
    Sobremesas,
    Sucos,
    Vegetarianos
};

// Dish categories are the first level of the dish code. A category's
// recipes take their main products from `mainSubgroups` and their minor ones
// (seasoning, fat, sugar, garnish) from `otherSubgroups`, as a kitchen of
// that kind of dish would.
struct DishCategory
{
    const char *name;
    std::vector<const char *> bases; // "Frango assado"
    std::vector<const char *> preparations; // "com ervas"; "" for none
    std::vector<SubgroupRef> mainSubgroups;
    std::vector<SubgroupRef> otherSubgroups;
};

const std::vector<City> &cities();
const std::vector<BranchKind> &branchKinds();
const std::vector<NamedBranch> &namedBranches();
const char *regionName(Region region); // "Regional Sudeste"
const char *segmentName(Segment segment); // "Saúde"

const std::vector<ProductGroup> &productGroups();
const std::vector<const char *> &productGrades(); // "", "extra", ...

const std::vector<DishCategory> &dishCategories();
const std::vector<const char *> &dishDiets(); // "", "dieta branda", ...

} // namespace DemoCatalog
