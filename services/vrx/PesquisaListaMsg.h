#pragma once

#include "services/vrx/vrx_export.h"

#include <QString>

class TDataSource;

// The multi-select list picker over the rows of `dataSource`'s dataset (its
// visible fields, opened when closed). `titleAndEmptyText` is "title|empty
// text": the dialog's title, and the text shown (MensErro without abort) when
// the dataset has no row, in which case it returns false.
//
// Rows start checked when their IDMARCADO field is "S" or "X", and when their
// key (`keyField`, trimmed) is in the incoming `selection` ("T" checks every
// row). A visible IDMARCADO column is shown as the check column itself;
// without one a check column comes first.
//
// The dialog opens with its search box focused, however it was opened; the
// search keeps the rows holding every word typed (letter case and accents
// ignored, codes with or without their picture's literals), shows the first
// of them selected, and "Só marcados" keeps only the marked rows. Keys:
// Space toggles the current row (in the search box while it is empty or
// once the arrow keys moved in the rows), Ctrl+V marks the rows named by a
// pasted list of codes (one per line, or apart by ";", "," or blanks; each
// the key or a cell as shown or stored) and lists the unknown ones in one
// message, Enter confirms, Esc cancels. KeyPressed, the key that opened it, is reset
// to 0.
//
// On confirmation `selection` receives "_k1_k2_..._" with the checked keys in
// dataset order, or "" when none is checked, and it returns true. Cancel
// returns false and leaves `selection` as it was.
//
// `single` true makes it a single choice (checking a row unchecks the others,
// no "mark all"); the screen always passes false.
//
// Throws std::logic_error without a data source or dataset, and
// std::runtime_error when the dataset has no field `keyField`.
VRX_EXPORT bool PesquisaListaMsg(TDataSource *dataSource, const QString &keyField,
    const QString &titleAndEmptyText, bool single, QString &selection);
