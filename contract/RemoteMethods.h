#pragma once

#include "platform/rpc/Value.h"

#include <QList>
#include <QString>

// The remote data module of the consumption screen as its client and its
// server both see it: the module's name and, for each method, its arguments
// in order with their wire types and how each is passed. The server checks
// calls against these declarations; the client builds its calls from them.
namespace PesqConsProdContract {

inline constexpr char moduleName[] = "KRD06300.rdmPesqConsProd";

enum class Passing {
    Value,
    Copy, // by reference, from a temporary copy: what the server writes back is dropped
    Kept, // by reference to the caller's variable, which takes what the server writes back
};

struct Argument
{
    const char *meaning;
    rpc::Value::Type type;
    Passing passing = Passing::Value;
};

struct Method
{
    const char *name;
    QList<Argument> arguments;

    QList<rpc::Value::Type> types() const;
    QString qualifiedName() const; // "KRD06300.rdmPesqConsProd.GetServico"
};

// The six methods that every server of the module offers.
const Method &getGrupFili(); // server result: packet of the groups of branches
const Method &getFiliGrup(); // server result: packet of a group's branches
const Method &getServico(); // server result: packet of the selected branches' services
const Method &proConsPlan(); // [plan text, product-list number] (ProConsPlanArguments)
const Method &delConsPlan(); // text: blank when done, else an error text
const Method &delLista(); // server result, payload unused
QList<Method> baseMethods();

// Our own methods beside them, asked only of a server that offers them.
// ProConsPlanVisoes: ProConsPlan's fifteen arguments and a sixteenth text,
// the plan views to write besides what ProConsPlan writes (PlanViewSet).
const Method &proConsPlanVisoes();
// GetLimPeriodo: server result [i4 the most days of a plan's period, bstr the
// text refusing a longer one].
const Method &getLimPeriodo();
QList<Method> extensionMethods();

} // namespace PesqConsProdContract
