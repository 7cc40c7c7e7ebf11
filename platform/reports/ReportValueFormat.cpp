#include "platform/reports/ReportValueFormat.h"

#include "platform/reports/CodePicture.h"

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
        return plain.toString(value.toDouble(), 'g', 15);
    }
    }
}

QString formattedNumber(double number, const QString &format, const QLocale &locale)
{
    const qsizetype point = format.indexOf(u'.');
    int decimals = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1;
             i < format.size() && (format.at(i) == u'0' || format.at(i) == u'#'); ++i)
            ++decimals;
    }
    QLocale shown = locale;
    const bool grouped = format.left(point < 0 ? format.size() : point).contains(u',');
    shown.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(number * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0,000" for a small negative
    return shown.toString(rounded, 'f', decimals);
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
    if (isNumberFormat(format)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? formattedNumber(number, format, locale) : value.toString();
    }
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
