#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

class TDataSet;
class TDataSource;

// The multi-select picker of rows with a hierarchical code (products under
// their groups and subgroups), as a tree. The rows to pick are those of
// `dataSource`'s dataset (its visible fields as columns, opened when
// closed), keyed by `keyField`, their code in `codeField` (shown in that
// field's edit mask). `upperLevels` holds the rows of the upper levels, with
// a field `codeField` and any of the visible fields' names; a row goes under
// the upper row whose code is the longest start of its own. Both are read
// in their own order. `titleAndEmptyText` is "title|empty text" as for
// PesquisaListaMsg.
//
// Marking a group marks every row under it; the search finds codes that
// start with what is typed, as shown or stored ("01.01" finds subgroup 01 of
// group 01 and what is under it), names holding every other word (letter
// case and accents ignored), a found row keeping the rows under it; Ctrl+V
// marks a pasted list of codes (keys, codes as shown or stored, upper rows'
// codes for all under them) and lists the unknown ones. See
// TreePickerDialog for the keys.
//
// The selection string is read and written as by PesquisaListaMsg: on
// confirmation "_k1_k2_..._" with the marked keys in the dataset's order,
// or "" when none; true. Cancel returns false and leaves it as it was.
//
// Throws std::logic_error without a data source or dataset, and
// std::runtime_error when a dataset lacks `keyField` or `codeField`.
VRX_EXPORT bool PesquisaArvoreMsg(TDataSource *dataSource, const QString &keyField,
    const QString &codeField, TDataSet *upperLevels, const QString &titleAndEmptyText,
    QString &selection);
