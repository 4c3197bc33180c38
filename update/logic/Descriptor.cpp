/*
 * Turns the server's INI-like text into a list of offered packages. parseDescriptor checks the
 * encoding, lets sections() split the text, then builds a package from each section and keeps
 * those that pass the name, address and date tests. Bad text as a whole gives no result, while a
 * bad section is just skipped, so an empty list means a readable descriptor with nothing usable in
 * it.
 */
#include "update/logic/Descriptor.h"

#include "update/logic/PackageTable.h"

#include <QDate>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

namespace orvalo::update {

namespace {

// Four packages are known; a list of hundreds is not a descriptor.
constexpr qsizetype MaxSections = 64;

struct Section
{
    QString name;
    QList<std::pair<QString, QString>> keys;

    // Keys are found whatever their case, the first of a name counts, as in any INI file.
    std::optional<QString> value(const QString &key) const
    {
        for (const auto &[k, v] : keys)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        return std::nullopt;
    }
};

// Strips one pair of quotes and keeps the spaces inside it. The size test leaves a lone quote
// character as it is, since it would count as both start and end.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// The sections in file order; nothing when there are more than a descriptor ever holds.
std::optional<QList<Section>> sections(const QString &text)
{
    QList<Section> result;
    QHash<QString, qsizetype> byName; // folded name -> index, so a long file reads in one pass
    // -1 until the first header, so keys above it are dropped.
    qsizetype current = -1;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            if (end < 0)
                continue;
            // For "[AB]" the bracket is at 3, and mid(1, 2) gives "AB".
            const QString name = line.mid(1, end - 1).trimmed().toString();
            // A section named again continues the first one.
            const QString folded = name.toCaseFolded();
            const auto known = byName.constFind(folded);
            if (known != byName.cend()) {
                current = *known;
                continue;
            }
            // Tested just before a new section is added: the 65th distinct name rejects the text,
            // while repeated names do not count.
            if (result.size() == MaxSections)
                return std::nullopt;
            current = result.size();
            byName.insert(folded, current);
            result.append({name, {}});
            continue;
        }
        // Splits at the first "=", so "URL=x?a=b" keeps "x?a=b" as its value. Lines without "="
        // (-1) or with nothing before it (0) are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || current < 0)
            continue;
        result[current].keys.append({line.left(eq).trimmed().toString(), unquoted(line.mid(eq + 1).toString())});
    }
    return result;
}

bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The calendar is checked as well as the form, so a 30 February fails.
bool isDate(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace

std::optional<QList<OfferedPackage>> parseDescriptor(const QByteArray &text, const QString &todayText)
{
    if (text.contains('\0'))
        return std::nullopt;
    // The decoder drops a leading byte order mark, which would otherwise hide the "[" of a header
    // on the first line.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;

    const std::optional<QList<Section>> all = sections(decoded);
    if (!all)
        return std::nullopt;
    QList<OfferedPackage> offered;
    for (const Section &section : *all) {
        OfferedPackage p;
        p.name = section.value(QStringLiteral("Name")).value_or(QString());
        p.size = section.value(QStringLiteral("Size")).value_or(QString());
        p.date = section.value(QStringLiteral("Date")).value_or(QString());
        p.url = section.value(QStringLiteral("URL")).value_or(QString());
        // An empty Date is filled in like a missing one, but a malformed one is kept and fails the
        // test below.
        if (p.date.isEmpty())
            p.date = todayText;
        if (!packageKind(p.name) || !isWebAddress(p.url) || !isDate(p.date))
            continue;
        // Compares with accepted packages, so a section that failed the tests does not block a
        // later valid one of the same name. The match is case-sensitive.
        const bool named = std::any_of(offered.begin(), offered.end(),
                                       [&](const OfferedPackage &o) { return o.name == p.name; });
        if (!named)
            offered.append(p);
    }
    return offered;
}

QString recordSection(const QString &packageName)
{
    // Works on a copy because replace() changes the string in place; "a.b.c" becomes "a_b_c".
    return QString(packageName).replace(u'.', u'_');
}

} // namespace orvalo::update
