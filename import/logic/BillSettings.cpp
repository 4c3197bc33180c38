#include "import/logic/BillSettings.h"

#include "core/Database.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"

namespace orvalo {

namespace {

const QString Accounts = QStringLiteral("SBillAccount");
const QString Rules = QStringLiteral("SBillRule");

} // namespace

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
    while (st.next())
        result << Rule{st.text(0), st.text(1) == directionWord(true), st.text(2)};
    return result;
}

void BillSettings::setAccount(const AccountMapping &raw)
{
    const AccountMapping m{raw.method.trimmed(), raw.account.trimmed(), raw.member.trimmed()};
    if (TextLimits::isBlank(m.method))
        throw ValidationError(QStringLiteral("method"), QStringLiteral("请输入 付款方式！"));
    TextLimits::requireAtMost(m.method, MethodLength, QStringLiteral("method"), QStringLiteral("付款方式"));
    TextLimits::requireName(m.account, QStringLiteral("account"), QStringLiteral("请选择 账户名称！"),
                            QStringLiteral("账户名称"));
    TextLimits::requireAtMost(m.member, TextLimits::Name, QStringLiteral("member"), QStringLiteral("家庭成员"));
    Database &db = m_dm.db();
    Transaction tx(db);
    db.run(QStringLiteral("DELETE FROM SBillAccount WHERE BName = ? AND theMethod = ?"), m_dm.book(), m.method);
    db.run(QStringLiteral("INSERT INTO SBillAccount (BName, theMethod, AName, FName) VALUES (?, ?, ?, ?)"),
           m_dm.book(), m.method, m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), m.account),
           m.member.isEmpty() ? m.member : m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), m.member));
    db.touch(Accounts);
    tx.commit();
}

void BillSettings::removeAccount(const QString &method)
{
    Transaction tx(m_dm.db());
    m_dm.db().run(QStringLiteral("DELETE FROM SBillAccount WHERE BName = ? AND theMethod = ?"), m_dm.book(),
                  method.trimmed());
    m_dm.db().touch(Accounts);
    tx.commit();
}

void BillSettings::setRule(const Rule &raw)
{
    const Rule r{raw.word.trimmed(), raw.income, raw.category.trimmed()};
    TextLimits::requireName(r.word, QStringLiteral("word"), QStringLiteral("请输入 关键字！"), QStringLiteral("关键字"));
    const QString title = raw.income ? QStringLiteral("收入类别") : QStringLiteral("支出类别");
    TextLimits::requireName(r.category, QStringLiteral("category"), QStringLiteral("请选择 %1！").arg(title), title);
    const QString table = r.income ? QStringLiteral("InD") : QStringLiteral("OutD");
    const QString column = r.income ? QStringLiteral("IName") : QStringLiteral("OName");
    Database &db = m_dm.db();
    Transaction tx(db);
    db.run(QStringLiteral("DELETE FROM SBillRule WHERE BName = ? AND theWord = ? AND theType = ?"), m_dm.book(), r.word,
           directionWord(r.income));
    db.run(QStringLiteral("INSERT INTO SBillRule (BName, theWord, theType, theName) VALUES (?, ?, ?, ?)"), m_dm.book(),
           r.word, directionWord(r.income), m_dm.spelling(table, column, r.category));
    db.touch(Rules);
    tx.commit();
}

void BillSettings::removeRule(const QString &word, bool income)
{
    Transaction tx(m_dm.db());
    m_dm.db().run(QStringLiteral("DELETE FROM SBillRule WHERE BName = ? AND theWord = ? AND theType = ?"), m_dm.book(),
                  word.trimmed(), directionWord(income));
    m_dm.db().touch(Rules);
    tx.commit();
}

} // namespace orvalo
