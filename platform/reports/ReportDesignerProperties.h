#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/krdreports_export.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QStackedWidget;

// The designer's properties panel: what the selected item or column is
// made of (an item's kind, text with its expressions, field, format or code
// picture, alignment, weight, font size and place; a column's field,
// caption, width, alignment, format and totals). Each change is handed out
// whole through edited(), with the editor it came from, so that what is typed
// into one field in a row makes one edit.
class KRDREPORTS_EXPORT ReportDesignerProperties : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDesignerProperties(QWidget *parent = nullptr);

    // Shows the one thing selected (nothing for none or several).
    void showSelection(const ReportDefinition &def, const QList<ReportDesignerPage::Key> &keys);

    QLineEdit *textEdit() const { return m_text; }
    QLineEdit *captionEdit() const { return m_caption; }
    QDoubleSpinBox *columnWidthBox() const { return m_columnWidth; }

signals:
    void edited(const ReportDefinition &def, const QString &what, QObject *source);

private:
    QWidget *buildItemPage();
    QWidget *buildColumnPage();
    void watch(QWidget *editor);
    void changed(QObject *source);

    ReportDefinition m_def;
    ReportDesignerPage::Key m_key;
    bool m_hasKey = false;
    bool m_filling = false;
    QStackedWidget *m_stack = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_field = nullptr;
    QLineEdit *m_format = nullptr;
    QComboBox *m_align = nullptr;
    QCheckBox *m_bold = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QLineEdit *m_columnField = nullptr;
    QLineEdit *m_caption = nullptr;
    QDoubleSpinBox *m_columnWidth = nullptr;
    QComboBox *m_columnAlign = nullptr;
    QLineEdit *m_columnFormat = nullptr;
    QComboBox *m_total = nullptr;
    QLineEdit *m_totalBy = nullptr;
};
