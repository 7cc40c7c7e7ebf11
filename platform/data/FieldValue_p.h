#pragma once

#include <QVariant>

// The value as a string field keeps it: null stays null; booleans become
// "True"/"False", dates and times ISO text, anything else its text as given.
QVariant toStringFieldValue(const QVariant &value);
