#pragma once

#include "request/ConsumptionRequest.h"
#include "request/FilterSet.h"
#include "request/RequestRules.h"
#include "services/dadosgerrel/TfrmDadosGerRel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QShowEvent;
class QStackedWidget;
class QToolButton;
class QTimer;
class QWidget;

struct RequestScope;
class RequestScopeSource;
class TADOIBQuery;
class TBevel;
class TBtnPesquisa;
class TButtonFlat;
class TClientDataSet;
class TDataSource;
class TDateEditPlus;
class TField;
class TMaskEdit;
class TNetConnection;
class TParams;
class TRadioGroup;

// "Pesquisa de Consumo de Produtos" (screen KRD06300, report KRD063): the
// filters of the planned-consumption report. Created only through
// TfrmDadosGerRel's factory, so that FormCreate runs during creation.
//
// Components keep the screen's names (member and objectName alike) and are
// children of the form. The handlers below replace the base form's handlers
// of the same names and call them where the screen says.
class TfrmPesqConsProd : public TfrmDadosGerRel
{
    Q_OBJECT
signals:
    void scopeLineUpdated(); // the scope line shows the request's scope as the filters now are

public:
    explicit TfrmPesqConsProd(QWidget *owner = nullptr);
    ~TfrmPesqConsProd() override;

    // Filter area: group of branches
    QToolButton *sbtFiltros = nullptr; // "Filtros salvos", beside the report list
    QFrame *panGrupo = nullptr;
    QLabel *lblGrupFili = nullptr;
    TMaskEdit *medCdGrupo = nullptr;
    TBtnPesquisa *btpGrupo = nullptr;
    QLineEdit *edtNmGrupo = nullptr;
    TBevel *Bevel1 = nullptr;
    // Branch choice (notebook with the single page "Matriz")
    QStackedWidget *ntbFilial = nullptr;
    QLabel *lblfilial = nullptr;
    QRadioButton *rbtTodosFili = nullptr;
    QRadioButton *rbtListaFili = nullptr;
    TButtonFlat *sbtFilial = nullptr;
    QLabel *lblResumoFili = nullptr; // what the branch choice holds ("3 filiais")
    TBevel *Bevel2 = nullptr;
    // Period
    QGroupBox *grbData = nullptr;
    QLabel *lblDataInic = nullptr;
    QLabel *lblDataFina = nullptr;
    TDateEditPlus *depDataInic = nullptr;
    TDateEditPlus *depDataFina = nullptr;
    QLineEdit *edtDataInic = nullptr;
    QLineEdit *edtDataFina = nullptr;
    TButtonFlat *sbtPeriodo = nullptr; // the named periods' menu (F7 on a date)
    QMenu *mnuPeriodo = nullptr;
    // Services
    QGroupBox *grbServ = nullptr;
    QRadioButton *rbtTodosServ = nullptr;
    QRadioButton *rbtListaServ = nullptr;
    TButtonFlat *sbtServico = nullptr;
    QLabel *lblResumoServ = nullptr; // what the service list holds ("12 serviços")
    // Products
    QGroupBox *grbProd = nullptr;
    QRadioButton *rbtTodosProd = nullptr;
    QRadioButton *rbtListaProd = nullptr;
    TButtonFlat *sbtProduto = nullptr;
    QLabel *lblResumoProd = nullptr; // what the product list holds ("1 359 produtos")
    // Dishes
    QGroupBox *grbPrato = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    TMaskEdit *medPratoIni = nullptr;
    TMaskEdit *medPratoFin = nullptr;
    TBtnPesquisa *BtnPratoIni = nullptr;
    TBtnPesquisa *BtnPratoFin = nullptr;
    QLineEdit *edtNmPratoIni = nullptr;
    QLineEdit *edtNmPratoFin = nullptr;
    // Ordering and kinds of consumption
    TRadioGroup *rdgOrdena = nullptr;
    QGroupBox *grbTipoCons = nullptr;
    QCheckBox *chkCardapio = nullptr;
    QCheckBox *chkPercapita = nullptr;
    QCheckBox *chkFixo = nullptr;
    // Hidden list boxes on the command bar
    QListWidget *lsbCdPossiveis = nullptr;
    QListWidget *lsbCdEscolhidos = nullptr;

    // Data components
    TClientDataSet *cdsGrupFili = nullptr;
    TField *cdsGrupFiliCDGRUPFILI = nullptr;
    TField *cdsGrupFiliNMGRUPFILI = nullptr;
    TADOIBQuery *qryPrato = nullptr;
    TField *qryPratoCDPRATO = nullptr;
    TField *qryPratoNMPRATO = nullptr;
    TADOIBQuery *qryFilialPesq = nullptr;
    TField *qryFilialPesqCDFILIAL = nullptr;
    TField *qryFilialPesqNMFILIAL = nullptr;
    TClientDataSet *cdsFiliGrup = nullptr;
    TField *cdsFiliGrupIDMARCADO = nullptr;
    TField *cdsFiliGrupCDFILIAL = nullptr;
    TField *cdsFiliGrupNMFILIAL = nullptr;
    TField *cdsFiliGrupIDCNTRRESC = nullptr;
    TClientDataSet *cdsServico = nullptr;
    TField *cdsServicoIDMARCADO = nullptr;
    TField *cdsServicoCDCHAVE = nullptr;
    TField *cdsServicoCDFILIAL = nullptr;
    TField *cdsServicoNOMEFILIAL = nullptr;
    TField *cdsServicoCDSERVFILI = nullptr;
    TField *cdsServicoNMSERVICO = nullptr;
    TADOIBQuery *qryPesqProduto = nullptr;
    TField *qryPesqProdutoCDPRODUTO = nullptr;
    TField *qryPesqProdutoCDARVPROD = nullptr;
    TField *qryPesqProdutoNMPRODUTO = nullptr;
    TField *qryPesqProdutoCDNVPRODUTO = nullptr;
    TField *qryPesqProdutoSGUNIDADE = nullptr;
    TADOIBQuery *qryGrupProduto = nullptr; // the product levels above the last, for the tree
    TADOIBQuery *qryProduto = nullptr;
    TField *qryProdutoCDPRODUTO = nullptr;
    TField *qryProdutoCDARVPROD = nullptr;
    TField *qryProdutoNMPRODUTO = nullptr;
    TField *qryProdutoCDNVPRODUTO = nullptr;
    TDataSource *dtsGrupFili__ = nullptr;
    TDataSource *dtsPrato__ = nullptr;
    TDataSource *dtsFilialPesq__ = nullptr;
    TDataSource *dtsServico__ = nullptr;
    TDataSource *dtsPesqProduto__ = nullptr;
    TNetConnection *netPesqConsProd = nullptr;

    // Handlers replacing the base form's
    void FormCreate(QObject *Sender) override;
    void FormActivate(QObject *Sender) override;
    void FormClose(QObject *Sender, TCloseAction &Action) override;
    void FormCloseQuery(QObject *Sender, bool &CanClose) override;

    // Server connection
    void netPesqConsProdBeforeConnect(QObject *Sender);

    // Date editors and their weekday boxes
    void depDataInicChange(QObject *Sender);
    void depDataFinaChange(QObject *Sender);
    void depDataInicDateChange(QObject *Sender);
    void depDataFinaDateChange(QObject *Sender);
    void depDataInicExit(QObject *Sender);
    void depDataFinaExit(QObject *Sender);

    // Group of branches (form/GroupLookup.cpp). Vd_GrupFili checks a typed
    // group code against the server's groups: blank passes; otherwise the
    // code is brought to the shape of the stored code it stands for (or, for
    // an unknown code, to the key width) and written back, and an unknown
    // code or a failed call raises after focusing medCdGrupo.
    void btpGrupoBeforePesq(QObject *Sender, bool &Allow);
    void btpGrupoAfterPesq(QObject *Sender);
    void medCdGrupoChange(QObject *Sender);
    void medCdGrupoExit(QObject *Sender);
    void Vd_GrupFili();

    // Dish range (form/DishLookup.cpp). Vd_Prato checks one dish edit
    // (medPratoIni or medPratoFin): blank passes; an unknown code or a failed
    // query raises after focusing that edit.
    void BtnPratoIniBeforePesq(QObject *Sender, bool &Allow);
    void BtnPratoIniAfterPesq(QObject *Sender);
    void BtnPratoFinAfterPesq(QObject *Sender);
    void medPratoIniChange(QObject *Sender);
    void medPratoFinChange(QObject *Sender);
    void medPratoIniExit(QObject *Sender);
    void medPratoFinExit(QObject *Sender);
    void Vd_Prato(TMaskEdit *edit);

    // The request as the controls hold it, and the session it is read
    // against (form/RequestOfForm.cpp).
    ConsumptionRequest requestOfForm() const;
    RequestContext requestContext() const;
    // Sets the controls to `request` (a run without a screen); a list's
    // selection only when the request holds one.
    void applyRequest(const ConsumptionRequest &request);

    // Saved filter sets (form/SavedFilterSets.cpp), of the session's operator.
    FilterSet filterSetOfForm() const; // the current filters, no name, dates as shown
    void sbtFiltrosClick(); // the "Filtros salvos" dialog
    // Applies the set of that name, with `recordUse` as the last used; a
    // refusal when there is none.
    void applySavedFilters(const QString &name, bool recordUse = true);
    // The keys the pickers no longer offer are left out, with one warning naming them.
    void applyFilterSet(const FilterSet &set);
    void applyOpeningFilters(); // the set marked to open with, if any
    // The scope line under the filters (form/ScopeLine.cpp): what the
    // request covers, counted again shortly after each change of a filter;
    // in the warning colour past scopeWarningRows estimated rows.
    QLabel *lblEscopo = nullptr;
    static constexpr qint64 scopeWarningRows = 200000;
    static QString scopeText(const RequestScope &scope);
    void scheduleScopeLine();

    // Whole-form validation of the output commands (form/Validation.cpp):
    // the request's rules; returns when every filter is valid, else raises
    // at the first fault, its message shown and its control focused.
    void Vd_Campos();
    QWidget *controlOf(RequestRules::Field field) const; // null for None
    // A period longer than the server's limit, learned at the first
    // activation: the server's text, the focus on depDataFina. Passes while
    // the limit is not known.
    void Vd_Periodo();

    // Branch, service and product lists (form/SelectionLists.cpp). The key
    // handlers take the virtual-key code (F6 117, F9 120) and the modifiers.
    QString MontaListaFili(); // the branch choice as one selection string
    void rbtTodosFiliClick(QObject *Sender);
    void rbtListaFiliClick(QObject *Sender);
    void rbtListaServClick(QObject *Sender);
    void rbtTodosProdClick(QObject *Sender);
    void rbtListaProdClick(QObject *Sender);
    void rbtListaFiliKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void rbtListaServKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void rbtListaProdKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void sbtFilialClick(QObject *Sender);
    void sbtServicoClick(QObject *Sender);
    void sbtProdutoClick(QObject *Sender);
    // Shows what the lists hold while on "Lista": the counts in lblResumoFili,
    // lblResumoServ and lblResumoProd, and for services and products the
    // first names in the tooltips of "Lista" and of the picker button.
    void showSelections();

    // Consumption plan on the application server: ProConsPlan, or with plan
    // views (contract/PlanViews.h, table names separated by ",", blank for
    // none) the extension ProConsPlanVisoes, which writes only those.
    void MontaConsPlan(QString &plan, const std::optional<QString> &views = std::nullopt);
    void DelConsPlan(QString plan);
    void rpddPadraoQRPAfterPrint(QObject *Sender);
    void rpddPadraoQRPAfterPreview(QObject *Sender);
    // Output commands: the whole-form validation, then the base form's command
    // with the same sender (report/OutputCommands.cpp). Print, preview and
    // save as also refuse, before any dialog opens, a period longer than the
    // server plans (Vd_Periodo). A plan that the command made and no trigger
    // removed (the command failed or was stopped after the plan) is removed
    // when the command ends.
    void sbtPrintClick(QObject *Sender) override;
    void sbtPreviewClick(QObject *Sender) override;
    void sbtSalvarComoClick(QObject *Sender) override;
    void sbtReportEditClick(QObject *Sender) override;
    void SaveReportTo(const QString &fileName) override;
    void DesignerPreview(const std::function<void()> &preview) override;
    void DesignerPreviewData(const std::function<void()> &request) override;
    // BeforeGetQueryParams of rpddPadrao (report/ReportParams.cpp): requests
    // the consumption plan, then fills each parameter that the report declares
    // from the filters and the plan's two numbers. Raises, setting nothing,
    // when the plan request fails. `value` is left as it came.
    void rpddPadraoBeforeGetQueryParams(TParams &params, bool &value);

    // A run without a screen (report/BatchLists.cpp): the branch, service and
    // product lists picked by their keys, as the pickers leave them. Each key
    // must be one that its picker offers (the branches of the group when a
    // group is typed; services by CDFILIAL + CDSERVFILI, or CDSERVFILI alone
    // for that service at every branch; products by code, by tree code with
    // or without the picture's literals, or by the tree code of a group or
    // subgroup for every product under it); else the catalog's text for an
    // unknown one, with the key.
    // An empty list leaves its filter as it is.
    void pickBatchLists(
        const QStringList &branches, const QStringList &services, const QStringList &products);

    // Remote methods of "KRD06300.rdmPesqConsProd". Each takes the server
    // object afresh from netPesqConsProd, gathers its arguments from the form
    // in the contract's order, and raises on any failure (removing its busy
    // animation first, where it shows one).
    void RemoteGetGrupFili(); // into cdsGrupFili
    void RemoteGetLimPeriodo(); // the server's longest plan period and its refusal text
    // Whether the server is known to offer only the module's six methods,
    // without its extension (contract/RemoteMethods.h): learned from
    // GetLimPeriodo once per connection, asked again while not known (a
    // server that could not be asked is taken to offer it).
    bool serverLacksExtension();
    void RemoteGetFiliGrup(); // group of medCdGrupo into cdsFiliGrup
    void RemoteGetServico(const QString &branchSelection); // into cdsServico, under busy kind 6
    // ProConsPlan with its 15 arguments, or with `views` ProConsPlanVisoes
    // (the 15 and the plan views); the answer's two texts.
    QStringList RemoteProConsPlan(const std::optional<QString> &views = std::nullopt);
    QString RemoteDelConsPlan(const QString &plan); // its text answer
    void RemoteDelLista(); // stNrListaProd by reference; checked

protected:
    // At the first show: the stored position and the fixed border.
    void showEvent(QShowEvent *event) override;

private:
    friend struct PesqConsProdTestAccess; // tests read and set the private fields

    void buildLayout();
    void adjustBaseComponents();
    void buildFilterBands();
    void buildDateBox();
    void buildListBoxes();
    void buildDishBox();
    void buildOrderAndKinds();
    void buildCommandBarLists();
    void buildTabOrder();
    void buildCatalog();
    void buildDataComponents();
    void connectHandlers();
    void learnPeriodLimit(); // shell/FormLifecycle.cpp
    void connectFilterHandlers(); // form/FilterWiring.cpp
    void connectPeriodMenu(); // form/PeriodMenu.cpp
    void buildScopeLine(); // form/ScopeLine.cpp
    void connectScopeLine();
    QStringList scopeBranchKeys();
    void updateScopeLine();
    void openPeriodMenu();
    void applyNamedPeriod(const QString &name); // a name of RequestPeriod
    void connectReportHandlers(); // report/ReportWiring.cpp
    void setWeekday(TDateEditPlus *editor, QLineEdit *weekdayBox);
    QString storedGroupCode(const QString &typed) const; // form/GroupLookup.cpp
    // The pickers' data, opened as for the user (form/SelectionLists.cpp).
    void openBranchPicker();
    void openProductPicker();
    // The filters block (report/FilterParams.cpp): each P_FILTRO_* parameter,
    // P_OPERADOR and P_FILIAL_SESSAO that the report declares, as words.
    void setFilterParams(TParams &params);
    // The views to ask of the extension for a report that reads `views`, or
    // nothing for ProConsPlan; refuses a report the server cannot plan
    // (report/ReportParams.cpp).
    std::optional<QStringList> planViewsToAsk(const QStringList &views);
    QString filterText(
        const QString &name, const ConsumptionRequest &request, const TParams &params);
    void runOutputCommand(const std::function<void()> &baseCommand);
    void confirmMenusCoverPeriod(); // report/OutputCommands.cpp
    void removeOutstandingPlan();

    bool boPrimAtiv = false;
    QString stListaFili;
    QString stListaServ;
    QString stListaProd;
    QString stNrListaProd;
    QString stNrConsPlan;

    bool m_placed = false; // the first show has placed the window
    bool m_activating = false; // the first activation is running
    enum class Extension { Unknown, Offered, Absent };
    Extension m_extension = Extension::Unknown; // of the server of netPesqConsProd
    int m_maxPeriodDays = 0; // the server's longest plan period; 0 while not known
    QString m_periodTooLong; // the server's text refusing a longer one
    bool m_planOutstanding = false; // an accepted plan that no DelConsPlan has removed yet
    QTimer *m_scopeTimer = nullptr; // the pause after a change before the scope line is counted
    std::shared_ptr<RequestScopeSource> m_scopeSource;
};
