#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QUndoStack;
class ReportDesignerFieldList;
class ReportDesignerPage;
class ReportDesignerPreview;
class ReportDesignerProperties;
class ReportDesignerStructure;
class ReportDesignerTable;

// The dialog that edits a stored report. In the middle the report drawn on
// its page (ReportDesignerPage), where bands, items and columns are edited
// with the mouse and keys; on the left the fields of the report's query, to
// drag onto the page, the structure tree, the live preview
// (ReportDesignerPreview), the history of edits and the stored versions, and
// under them the properties of what is selected; on the
// right the pages of tables for everything (general settings, parameters,
// the SQL of each query per engine, columns, groups, export columns and band
// items), which also show what is selected on the page. Every edit, from
// the page or the tables, goes through one undo stack (Ctrl+Z, Ctrl+Shift+Z)
// and shows at once on both.
//
// Preview (F8) shows the report as edited; Save (Ctrl+S) stores it in
// RELATORIO as a new version under the name on the first page, once it
// passes its checks: columns and items within the printable width ("Ajustar
// à largura", Ctrl+L, fits the columns), no query edited for one engine only
// while the other keeps an old text ("Um SQL para os dois", Ctrl+U, drops the
// stale copy), and the first query prepared on the session's engine returns
// every field the layout names. Close (Esc) with unsaved changes asks for a
// second Esc first; a close while a preview is being built, or while the
// live preview asks for its parameters, waits for that run (see
// PreviewStopRequested); meanwhile no preview starts. Everything is reachable from the keyboard
// (Alt+letter for the pages and fields).
//
// A field that does not hold a sound value (a blank name, a width that is
// not a number) is reported in the status line at the foot and focused.
class KRDREPORTS_EXPORT ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(const QString &code, const QString &name, const ReportDefinition &def,
        const QSqlDatabase &db, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Runs for Preview with the definition as edited; it may throw (the
    // designer stays open and the error is reported by the platform's guard).
    std::function<void(const ReportDefinition &def)> PreviewRequested;
    // Asked when the designer is closed while PreviewRequested runs, or while
    // the live preview asks for its parameters: stop that run. The designer
    // closes once it has returned.
    std::function<void()> PreviewStopRequested;

    // The definition as the pages hold it. With `ok` given, a field in error
    // sets it false, is focused and reported in the status line.
    ReportDefinition definition(bool *ok = nullptr);
    QString reportName() const;
    bool saved() const { return m_saved; }
    // What the last save stored, under which name (valid once saved()).
    const ReportDefinition &savedDefinition() const { return m_savedDef; }
    QString savedName() const { return m_savedName; }
    QString statusText() const;
    // Who saves (recorded with each version); blank when unknown.
    void setOperatorCode(const QString &code) { m_operatorCode = code; }

    bool save(); // false (with the reason in the status line) when not stored
    void preview(); // collects, then PreviewRequested

    // The pages, for keyboard-driven tests and callers that pre-fill them.
    QTabWidget *pages() const { return m_pages; }
    ReportDesignerTable *parametersTable() const { return m_params; }
    ReportDesignerTable *columnsTable() const { return m_columns; }
    ReportDesignerTable *groupsTable() const { return m_groups; }
    ReportDesignerTable *totalsByTable() const { return m_totalsBy; }
    QComboBox *filtersPlaceBox() const { return m_filtersPlace; }
    ReportDesignerTable *itemsTable() const { return m_items; }
    ReportDesignerTable *queriesTable() const { return m_queries; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *titleEdit() const { return m_title; }
    QPlainTextEdit *sqliteEdit() const { return m_sqlite; }
    QPlainTextEdit *postgresqlEdit() const { return m_postgresql; }
    ReportDesignerPage *page() const { return m_page; }
    ReportDesignerFieldList *fieldList() const { return m_fieldList; }
    QUndoStack *undoStack() const { return m_undo; }
    ReportDesignerPreview *livePreview() const { return m_preview; }
    ReportDesignerStructure *structure() const { return m_structure; }
    ReportDesignerProperties *properties() const { return m_properties; }
    QTableWidget *versionsTable() const { return m_versions; }

    // Shows `def` as an undoable edit named `what`, as the page's edits are.
    void applyEdit(const ReportDefinition &def, const QString &what);
    // Fits the columns to the printable width, keeping their proportions.
    void fitColumnsToWidth();
    // Drops the stale copy of the current query (see the class comment).
    void useOneQueryText();
    // Restores the version on row `row` of the versions table as an edit.
    void restoreVersion(int row);

public slots:
    void reject() override;

private:
    class Edit;

    QWidget *buildGeneralPage();
    QWidget *buildPageView();
    QWidget *buildSidePanel();
    void watchEdits();
    void tablesEdited(QObject *source);
    void apply(const ReportDefinition &def, bool reloadTables);
    void clearTables();
    void showSelectionInTables();
    void selectFromTable(ReportDesignerTable *table, int row);
    void refreshVersions();
    bool checkWidth(const ReportDefinition &def);
    bool checkQueries(const ReportDefinition &def);
    bool checkFields(const ReportDefinition &def);
    QWidget *buildQueriesPage();
    void load(const ReportDefinition &def);
    void loadItems(const ReportDefinition &def);
    void collectGeneral(ReportDefinition &def) const;
    bool collectParameters(ReportDefinition &def);
    bool collectQueries(ReportDefinition &def);
    void fillColumns(ReportDesignerTable *table, const QList<ReportColumn> &columns);
    bool collectColumns(ReportDesignerTable *table, QList<ReportColumn> &columns);
    bool collectGroups(ReportDefinition &def);
    bool collectItems(ReportDefinition &def);
    bool numberAt(ReportDesignerTable *table, int row, int column, double &value);
    bool fail(ReportDesignerTable *table, int row, int column, const QString &message);
    void showQueryOfRow(int row);
    void keepQueryEdit(int role, const QString &sql);
    void setStatus(const QString &text, bool error);
    QByteArray currentJson();

    QString m_code;
    QString m_operatorCode;
    ReportDefinition m_def; // what the page shows and the undo stack holds
    QList<ReportQuery> m_queriesAsOpened; // the texts as loaded or last saved
    bool m_loading = false;
    bool m_quiet = false; // collecting for an edit: no focus, no status
    bool m_syncing = false;
    QSqlDatabase m_db;
    bool m_saved = false;
    bool m_closeWarned = false;
    QByteArray m_savedJson;
    ReportDefinition m_savedDef;
    QString m_savedName;
    bool m_showingQuery = false;
    bool m_previewing = false;
    bool m_closeAfterPreview = false;

    QTabWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_title = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_marginLeft = nullptr;
    QDoubleSpinBox *m_marginTop = nullptr;
    QDoubleSpinBox *m_marginRight = nullptr;
    QDoubleSpinBox *m_marginBottom = nullptr;
    QLineEdit *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_columnHeaders = nullptr;
    QLineEdit *m_totalCaption = nullptr;
    QLineEdit *m_noDataText = nullptr;
    ReportDesignerTable *m_params = nullptr;
    ReportDesignerTable *m_queries = nullptr;
    QPlainTextEdit *m_sqlite = nullptr;
    QPlainTextEdit *m_postgresql = nullptr;
    ReportDesignerTable *m_columns = nullptr;
    ReportDesignerTable *m_exportColumns = nullptr;
    ReportDesignerTable *m_groups = nullptr;
    ReportDesignerTable *m_totalsBy = nullptr;
    ReportDesignerTable *m_items = nullptr;
    QComboBox *m_filtersPlace = nullptr;
    QDoubleSpinBox *m_filtersCaptionWidth = nullptr;
    QSpinBox *m_pageHeaderFrom = nullptr;
    QLabel *m_status = nullptr;
    ReportDesignerPage *m_page = nullptr;
    ReportDesignerFieldList *m_fieldList = nullptr;
    ReportDesignerPreview *m_preview = nullptr;
    ReportDesignerStructure *m_structure = nullptr;
    ReportDesignerProperties *m_properties = nullptr;
    QUndoStack *m_undo = nullptr;
    QTableWidget *m_versions = nullptr;
};
