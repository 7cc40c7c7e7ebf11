#pragma once

#include <QtGlobal>
#include <string_view>

// Writes many rows into one table inside the caller's open transaction, by
// the fastest path of the engine (see PlanDatabase::writer). Values are given
// cell by cell, in the order of the columns the writer was made with, and
// always travel as data, never as SQL text.
//
// Text cells are not copied: the characters must stay valid and unchanged
// until finish() returns. Until finish() (or the writer's destruction) the
// connection is busy with the writer and must not run other statements. A
// writer destroyed before finish() abandons what it had not yet written; the
// caller then rolls the transaction back. All functions throw DbError.
class PlanRowWriter
{
public:
    virtual ~PlanRowWriter() = default;

    virtual void addInteger(qint64 value) = 0;
    virtual void addText(std::string_view value) = 0;
    // A NUMERIC(15, 4) value in ten-thousandths (see PlanQuantity).
    virtual void addQuantity(qint64 quantity) = 0;
    // Ends the row; the cells given since the last row must match the columns.
    virtual void endRow() = 0;
    // Writes whatever is still queued and ends the writer.
    virtual void finish() = 0;

    qint64 rowCount() const { return m_rows; }

protected:
    qint64 m_rows = 0;
};
