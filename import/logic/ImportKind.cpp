/*
 * Holds the fixed table of import kinds and the lookups into it. The table is built on the first
 * call of all and then shared, so references and pointers from get and byWord stay valid while the
 * program runs. The hint text is put together from a kind's headings on each call.
 */
#include "import/logic/ImportKind.h"

namespace orvalo {

namespace {

using P = ImportKind::Part;
constexpr std::array<P, ImportKind::PartCount> Usual{P::Date, P::Name, P::Amount, P::Account, P::Member, P::Remark};
// A transfer's hint names the destination account before the amount, so this order differs from
// the Part enum.
constexpr std::array<P, ImportKind::PartCount> TransferOrder{P::Date,   P::Name,   P::Account,
                                                            P::Amount, P::Member, P::Remark};

ImportKind make(ImportKind::Id id, const char *window, const char *caption, const char *word, const char *name,
                const char *amount, const char *account, std::array<P, ImportKind::PartCount> order, int width)
{
    return {.id = id,
            .window = QLatin1String(window),
            .caption = QString::fromUtf8(caption),
            .word = QLatin1String(word),
            .headings = {QStringLiteral("日期"), QString::fromUtf8(name), QString::fromUtf8(amount),
                         QString::fromUtf8(account), QStringLiteral("家庭成员"), QStringLiteral("备注")},
            .hintOrder = order,
            .lastColumnWidth = width};
}

} // namespace

QStringList ImportKind::hintHeadings() const
{
    QStringList result;
    for (Part p : hintOrder)
        result << headings[p];
    return result;
}

QString ImportKind::hint() const
{
    return QStringLiteral("打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为") + hintHeadings().join(QStringLiteral("、"));
}

const QList<ImportKind> &ImportKind::all()
{
    // The rows must keep the order of the Id enum, since get uses the id as an index: Transfer is
    // 2 and takes the third row.
    static const QList<ImportKind> kinds{
        make(Income, "TfrmD_In", "收入导入", "income", "收入类别", "金额", "账户名称", Usual, 140),
        make(Expense, "TfrmD_Out", "支出导入", "expense", "支出类别", "金额", "账户名称", Usual, 140),
        make(Transfer, "TfrmD_A", "账户转账导入", "transfer", "原账户", "转账金额", "到账账户", TransferOrder, 180),
        make(Debt, "TfrmD_B", "债务导入", "debt", "债权人", "债务金额", "账户名称", Usual, 180),
        make(Credit, "TfrmD_D", "债权导入", "credit", "债务人", "债权金额", "账户名称", Usual, 180),
        make(Investment, "TfrmD_T", "投资导入", "invest", "投资类别", "投资金额", "账户名称", Usual, 180),
    };
    return kinds;
}

const ImportKind &ImportKind::get(Id id)
{
    return all()[id];
}

const ImportKind *ImportKind::byWord(const QString &word)
{
    // The match is exact and case-sensitive, so "Income" finds nothing.
    for (const ImportKind &k : all())
        if (k.word == word)
            return &k;
    return nullptr;
}

} // namespace orvalo
