/*
 * Keeps a book's settings for bill imports: which account and member a payment method stands for,
 * and which category a keyword means for income or for expense. The reading methods list the rows
 * of the current book. The changing methods share one path: trim the input, look up the row it
 * replaces or removes, then, inside one transaction, note that row as edited in a sync op, change
 * the table, touch it, finish the op and commit. Setting a value also checks it before the
 * transaction opens, so a refused input changes nothing.
 */
#include "import/logic/BillSettings.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "import/logic/BillSettingsOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

// Used for op.edited and touch only; the SQL below spells the table names out itself, so a renamed
// table has to be changed in both places.
const QString Accounts = QStringLiteral("SBillAccount");
const QString Rules = QStringLiteral("SBillRule");

// The setting a change replaces or removes, if the book has it.
std::optional<qint64> accountRow(TfrmDM &dm, const QString &method)
{
    return dm.db().scalarInt(QStringLiteral("SELECT ID FROM SBillAccount WHERE BName = ? AND theMethod = ?"), dm.book(),
                             method);
}

std::optional<qint64> ruleRow(TfrmDM &dm, const QString &word, const QString &direction)
{
    return dm.db().scalarInt(QStringLiteral("SELECT ID FROM SBillRule WHERE BName = ? AND theWord = ? AND theType = ?"),
                             dm.book(), word, direction);
}

} // namespace

// These words are stored in theType and used to look rules up again, so changing one would leave
// the rules already saved unmatched.
QString BillSettings::directionWord(bool income)
{
    return income ? QStringLiteral("收入") : QStringLiteral("支出");
}

QList<BillSettings::AccountMapping> BillSettings::accounts()
{
    QList<AccountMapping> result;
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT theMethod, AName, FName FROM SBillAccount WHERE BName = ? ORDER BY ID"));
    st.bindAll(m_dm.book());
    while (st.next())
        result << AccountMapping{st.text(0), st.text(1), st.text(2)};
    return result;
}

QList<BillSettings::Rule> BillSettings::rules()
{
    QList<Rule> result;
    Statement st = m_dm.db().prepare(
        QStringLiteral("SELECT theWord, theType, theName FROM SBillRule WHERE BName = ? ORDER BY ID"));
    st.bindAll(m_dm.book());
    // A theType other than the income word is read as an expense rule.
    while (st.next())
        result << Rule{st.text(0), st.text(1) == directionWord(true), st.text(2)};
    return result;
}

void BillSettings::setAccount(const AccountMapping &raw)
{
    // The trimmed method is the key of the mapping, and removeAccount trims the same way;
    // otherwise a method entered with a space around it would become a second mapping that removal
    // could not find.
    const AccountMapping m{raw.method.trimmed(), raw.account.trimmed(), raw.member.trimmed()};
    if (TextLimits::isBlank(m.method))
        throw ValidationError(QStringLiteral("method"), QStringLiteral("请输入 付款方式！"));
    TextLimits::requireAtMost(m.method, MethodLength, QStringLiteral("method"), QStringLiteral("付款方式"));
    TextLimits::requireName(m.account, QStringLiteral("account"), QStringLiteral("请选择 账户名称！"),
                            QStringLiteral("账户名称"));
    TextLimits::requireAtMost(m.member, TextLimits::Name, QStringLiteral("member"), QStringLiteral("家庭成员"));
    const QString account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), m.account);
    // The member is optional: an empty one is stored as it is, without looking for its spelling.
    const QString member =
        m.member.isEmpty() ? m.member : m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), m.member);
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(BillSettingsOps::SetAccount));
    // Noted before the DELETE, while the old row is still there. A method not mapped so far has no
    // row, and then no edit is noted.
    if (const auto old = accountRow(m_dm, m.method))
        op.edited(Accounts, *old);
    // Deleting first leaves one mapping for a method, whether or not it had one. Nothing carries
    // the old ID over, and accounts() sorts by ID, so a changed mapping may move in the list.
    db.run(QStringLiteral("DELETE FROM SBillAccount WHERE BName = ? AND theMethod = ?"), m_dm.book(), m.method);
    db.run(QStringLiteral("INSERT INTO SBillAccount (BName, theMethod, AName, FName) VALUES (?, ?, ?, ?)"),
           m_dm.book(), m.method, account, member);
    db.touch(Accounts);
    // The op is finished before the commit, so it closes within the transaction that changed the
    // row. It carries the account and member as stored, not as typed.
    op.finish([&] {
        return QCborMap{{QStringLiteral("method"), m.method},
                        {QStringLiteral("account"), op.nameRef(QStringLiteral("SAccount"), QStringLiteral("AName"), account)},
                        {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), member)}};
    });
    tx.commit();
}

void BillSettings::removeAccount(const QString &raw)
{
    const QString method = raw.trimmed();
    const auto row = accountRow(m_dm, method);
    // With nothing to remove, no transaction is opened and no op is begun.
    if (!row)
        return;
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(BillSettingsOps::RemoveAccount));
    op.edited(Accounts, *row);
    m_dm.db().run(QStringLiteral("DELETE FROM SBillAccount WHERE BName = ? AND theMethod = ?"), m_dm.book(), method);
    m_dm.db().touch(Accounts);
    op.finish([&] { return QCborMap{{QStringLiteral("method"), method}}; });
    tx.commit();
}

void BillSettings::setRule(const Rule &raw)
{
    const Rule r{raw.word.trimmed(), raw.income, raw.category.trimmed()};
    TextLimits::requireName(r.word, QStringLiteral("word"), QStringLiteral("请输入 关键字！"), QStringLiteral("关键字"));
    const QString title = raw.income ? QStringLiteral("收入类别") : QStringLiteral("支出类别");
    TextLimits::requireName(r.category, QStringLiteral("category"), QStringLiteral("请选择 %1！").arg(title), title);
    // The direction picks the category table: an income rule takes its name from InD.IName, an
    // expense rule from OutD.OName. The same pair must serve both the spelling here and the
    // nameRef in the op.
    const QString table = r.income ? QStringLiteral("InD") : QStringLiteral("OutD");
    const QString column = r.income ? QStringLiteral("IName") : QStringLiteral("OName");
    const QString category = m_dm.spelling(table, column, r.category);
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(BillSettingsOps::SetRule));
    // A rule is known by its word and direction together, so one word can have an income rule and
    // an expense rule, and setting one leaves the other alone.
    if (const auto old = ruleRow(m_dm, r.word, directionWord(r.income)))
        op.edited(Rules, *old);
    db.run(QStringLiteral("DELETE FROM SBillRule WHERE BName = ? AND theWord = ? AND theType = ?"), m_dm.book(), r.word,
           directionWord(r.income));
    db.run(QStringLiteral("INSERT INTO SBillRule (BName, theWord, theType, theName) VALUES (?, ?, ?, ?)"), m_dm.book(),
           r.word, directionWord(r.income), category);
    db.touch(Rules);
    op.finish([&] {
        return QCborMap{{QStringLiteral("word"), r.word}, {QStringLiteral("income"), r.income},
                        {QStringLiteral("category"), op.nameRef(table, column, category)}};
    });
    tx.commit();
}

void BillSettings::removeRule(const QString &raw, bool income)
{
    const QString word = raw.trimmed();
    // The direction is part of the lookup and of the DELETE below; without it, removing a word's
    // expense rule would take its income rule too.
    const auto row = ruleRow(m_dm, word, directionWord(income));
    if (!row)
        return;
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(BillSettingsOps::RemoveRule));
    op.edited(Rules, *row);
    m_dm.db().run(QStringLiteral("DELETE FROM SBillRule WHERE BName = ? AND theWord = ? AND theType = ?"), m_dm.book(),
                  word, directionWord(income));
    m_dm.db().touch(Rules);
    op.finish([&] { return QCborMap{{QStringLiteral("word"), word}, {QStringLiteral("income"), income}}; });
    tx.commit();
}

} // namespace orvalo
