#include "platform/reports/ReportValueFormat.h"

#include "platform/reports/CodePicture.h"
#include "platform/reports/ReportDecimal.h"

#include <QDateTime>
#include <QHash>
#include <QReadWriteLock>
#include <cmath>

namespace {

const QString picturePrefix = QStringLiteral("picture:");

struct NamedPictures
{
    QReadWriteLock lock;
    QHash<QString, QString> pictures;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe; the
// lock covers the later accesses to the table.
NamedPictures &namedPictures()
{
    static NamedPictures shared;
    return shared;
}

// "picture:product" names a picture of the session; any other text after the
// prefix is the picture itself.
QString pictureOf(const QString &format)
{
    const QString name = format.mid(picturePrefix.size());
    NamedPictures &named = namedPictures();
    const QReadLocker read(&named.lock);
    // Names are stored and looked up in lower case, but the fallback keeps the letter case given,
    // since it is then the picture itself.
    return named.pictures.value(name.toLower(), name);
}

QString plainNumber(const QVariant &value, const QLocale &locale)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default: {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3 with the locale's
        // decimal sign.
        return plain.toString(value.toDouble(), 'g', 15);
    }
    }
}

struct NumberFormat
{
    int decimals = 0;
    bool grouped = false;
};

NumberFormat numberFormatOf(const QString &format)
{
    const qsizetype point = format.indexOf(u'.');
    NumberFormat shape;
    if (point >= 0) {
        for (qsizetype i = point + 1;
             i < format.size() && (format.at(i) == u'0' || format.at(i) == u'#'); ++i)
            ++shape.decimals;
    }
    shape.grouped = format.left(point < 0 ? format.size() : point).contains(u',');
    return shape;
}

// Up to four decimals, in decimal (see ReportDecimal), so that a row and a
// total round alike; more decimals than a plan has, in binary.
QString formattedNumber(const QVariant &value, const QString &format, const QLocale &locale)
{
    const NumberFormat shape = numberFormatOf(format);
    if (shape.decimals <= ReportDecimal::places) {
        if (const std::optional<ReportDecimal> decimal = ReportDecimal::fromValue(value))
            return decimal->toString(shape.decimals, shape.grouped, locale);
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    QLocale shown = locale;
    shown.setNumberOptions(
        shape.grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const double scale = std::pow(10.0, shape.decimals);
    double rounded = std::round(number * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0,000" for a small negative
    return shown.toString(rounded, 'f', shape.decimals);
}

QString formattedDate(const QVariant &value, const QString &format)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(format);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(format);
    case QMetaType::QTime:
        return value.toTime().toString(format);
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    const QDateTime stamp = QDateTime::fromString(text, Qt::ISODate);
    if (stamp.isValid())
        return stamp.toString(format);
    // A text whose tail spoils the full ISO reading can still give a date from its first ten
    // characters.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid())
        return date.toString(format);
    return value.toString();
}

} // namespace

bool ReportValueFormat::isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool ReportValueFormat::isNumberFormat(const QString &format)
{
    if (format.isEmpty())
        return false;
    for (const QChar c : format) {
        if (c != u'#' && c != u'0' && c != u',' && c != u'.')
            return false;
    }
    // Separators alone are not enough: "," or "." without a digit place is no number format.
    return format.contains(u'0') || format.contains(u'#');
}

QString ReportValueFormat::format(
    const QVariant &value, const QString &format, const QLocale &locale)
{
    if (value.isNull())
        return QString();
    if (format.isEmpty())
        return isNumeric(value) ? plainNumber(value, locale) : value.toString();
    if (format.startsWith(picturePrefix))
        return CodePicture::apply(value.toString(), pictureOf(format));
    if (isNumberFormat(format))
        return formattedNumber(value, format, locale);
    return formattedDate(value, format);
}

void ReportValueFormat::setCodePicture(const QString &name, const QString &picture)
{
    // The table outlives its callers' libraries, which may be unloaded with
    // a screen package: it keeps copies of its own, never a literal's data.
    QString ownName = name.toLower();
    ownName.detach();
    QString ownPicture = picture;
    ownPicture.detach();
    NamedPictures &named = namedPictures();
    const QWriteLocker write(&named.lock);
    named.pictures.insert(ownName, ownPicture);
}

QString ReportValueFormat::format(
    const ReportDecimal &value, const QString &format, const QLocale &locale)
{
    if (!isNumberFormat(format))
        return value.toString(ReportDecimal::places, false, locale);
    const NumberFormat shape = numberFormatOf(format);
    return value.toString(shape.decimals, shape.grouped, locale);
}
