/*
 * Keeps the user's column maps as rows of SStatementMap, found by book and name. save() tidies and
 * checks a copy before it writes anything; remove() looks for the row first. Both then keep one
 * order: open the transaction and the op scope, report the old row, change the table, touch it,
 * finish the op and commit. Each query is bound to the open book, so maps of other books are
 * neither read nor changed.
 */
#include "import/logic/StatementMaps.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "import/logic/StatementMapOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("SStatementMap");

std::optional<qint64> mapRow(TfrmDM &dm, const QString &name)
{
    return dm.db().scalarInt(QStringLiteral("SELECT ID FROM SStatementMap WHERE BName = ? AND theName = ?"), dm.book(),
                             name);
}

// A map as its op carries it: every field the user set.
QCborMap mapArgs(const StatementLayout &m)
{
    // These keys are what StatementMapOps::applySave() reads, so a new field must be added in both
    // places.
    return {{QStringLiteral("name"), m.name},         {QStringLiteral("encoding"), m.encoding},
            {QStringLiteral("skip"), m.skip},         {QStringLiteral("date"), m.date},
            {QStringLiteral("dateFormat"), m.dateFormat}, {QStringLiteral("amount"), m.amount},
            {QStringLiteral("in"), m.in},             {QStringLiteral("out"), m.out},
            {QStringLiteral("party"), m.party},       {QStringLiteral("remark"), m.remark},
            {QStringLiteral("balance"), m.balance},   {QStringLiteral("spendingPositive"), m.spendingPositive}};
}

} // namespace

QList<StatementLayout> StatementMaps::all()
{
    QList<StatementLayout> out;
    Statement st = m_dm.db().prepare(QStringLiteral(
        "SELECT theName, theEncoding, theSkip, theDate, theDateFormat, theAmount, theIn, theOut, theParty, theRemark, "
        "theBalance, theCredit FROM SStatementMap WHERE BName = ? ORDER BY ID"));
    st.bindAll(m_dm.book());
    // The numbers follow the order of the SELECT's columns, from 0 for theName to 11 for
    // theCredit; a column put in between shifts all those after it.
    while (st.next())
        out << StatementLayout{.name = st.text(0), .encoding = st.text(1), .skip = int(st.integer(2)), .date = st.text(3),
                               .dateFormat = st.text(4), .amount = st.text(5), .in = st.text(6), .out = st.text(7),
                               .party = st.text(8), .remark = st.text(9), .balance = st.text(10),
                               .spendingPositive = st.integer(11) != 0};
    return out;
}

QList<StatementLayout> StatementMaps::layouts()
{
    // Built-in layouts come first, so they win when a saved map fits the same heading row.
    return StatementLayout::builtIns() + all();
}

void StatementMaps::save(const StatementLayout &raw)
{
    // The trimmed copy is what gets checked, stored and journaled. The date format and encoding
    // are left untrimmed, as they must equal a listed value exactly.
    StatementLayout m = raw;
    for (QString *text : {&m.name, &m.date, &m.amount, &m.in, &m.out, &m.party, &m.remark, &m.balance})
        *text = text->trimmed();
    TextLimits::requireName(m.name, QStringLiteral("name"), QStringLiteral("请输入 格式名称！"), QStringLiteral("格式名称"));
    // The reader picks a layout by name from the joined list, so a saved map may not share a name
    // with a built-in one.
    for (const StatementLayout &b : StatementLayout::builtIns())
        if (b.name == m.name)
            throw ValidationError(QStringLiteral("name"), QStringLiteral("%1 是内置的流水格式，请换一个名称！").arg(m.name));
    if (m.date.isEmpty())
        throw ValidationError(QStringLiteral("date"), QStringLiteral("请选择 日期 所在的列！"));
    // One signed amount column is enough; without it both other columns are needed, so a map with
    // only 收入 is refused.
    if (m.amount.isEmpty() && (m.in.isEmpty() || m.out.isEmpty()))
        throw ValidationError(QStringLiteral("amount"), QStringLiteral("请选择 金额 所在的列，或 收入 和 支出 所在的列！"));
    // Skips of 0 to 1000 pass; -1 and 1001 are refused.
    if (!StatementLayout::dateFormats().contains(m.dateFormat) || !StatementLayout::encodings().contains(m.encoding)
        || m.skip < 0 || m.skip > 1000)
        throw ValidationError(QStringLiteral("date"), QStringLiteral("日期格式、编码或跳过的行数不正确！"));
    for (const QString &text : {m.date, m.amount, m.in, m.out, m.party, m.remark, m.balance})
        TextLimits::requireAtMost(text, TextLimits::LongRemark, QStringLiteral("name"), QStringLiteral("列名"));
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(StatementMapOps::Save));
    // The old row has to be reported while it still exists, as the DELETE below takes its ID away.
    // A map new to the book has none to report.
    if (const auto old = mapRow(m_dm, m.name))
        op.edited(Table, *old);
    // A change is a delete and an insert, held together by the transaction. The map gets a new
    // row, so its ID must not be kept across saves.
    db.run(QStringLiteral("DELETE FROM SStatementMap WHERE BName = ? AND theName = ?"), m_dm.book(), m.name);
    db.run(QStringLiteral("INSERT INTO SStatementMap (BName, theName, theEncoding, theSkip, theDate, theDateFormat, theAmount, "
                          "theIn, theOut, theParty, theRemark, theBalance, theCredit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           m_dm.book(), m.name, m.encoding, qint64(m.skip), m.date, m.dateFormat, m.amount, m.in, m.out, m.party, m.remark,
           m.balance, qint64(m.spendingPositive ? 1 : 0));
    db.touch(Table);
    op.finish([&] { return mapArgs(m); });
    tx.commit();
}

void StatementMaps::remove(const QString &raw)
{
    // Trimmed as save() trims, or a name typed with spaces around it would not be found.
    const QString name = raw.trimmed();
    const auto row = mapRow(m_dm, name);
    // Returning before the scope is opened means that removing an unknown name leaves no op
    // behind.
    if (!row)
        return;
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(StatementMapOps::Remove));
    op.edited(Table, *row);
    m_dm.db().run(QStringLiteral("DELETE FROM SStatementMap WHERE BName = ? AND theName = ?"), m_dm.book(), name);
    m_dm.db().touch(Table);
    op.finish([&] { return QCborMap{{QStringLiteral("name"), name}}; });
    tx.commit();
}

} // namespace orvalo
