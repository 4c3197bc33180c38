// The statistics windows' reports: rows after a header line, or the window's workbook.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "core/NewFile.h"
#include "reports/logic/AnalysisKind.h"
#include "reports/logic/CrossTabReport.h"
#include "reports/logic/PeriodReport.h"
#include "reports/logic/Statistics.h"
#include "reports/logic/StatisticsResults.h"
#include "reports/logic/StatisticsWorkbooks.h"

namespace orvalo::cli {

namespace {

// Every option of a report; each report takes some and refuses the others by name.
const QStringList ReportOptions = {"book", "from", "to",   "account", "member", "category", "group",
                                   "sort", "side", "table", "by",     "kind",   "out"};

// Options that a report does not take are refused rather than ignored.
void refuseOptions(const Call &c, const QStringList &taken)
{
    // The error names the first offending option in the order of ReportOptions. For example,
    // monthly with --category is refused because category is set but not among the names taken. An
    // option missing from ReportOptions would slip through here, so a new report option must be
    // added to that list.
    for (const QString &name : ReportOptions)
        if (c.isSet(name) && !taken.contains(name))
            throw UsageError{QStringLiteral("this report takes no --") + name};
}

// These are the names report() put into the command's options, book included. The family options,
// which are parsed only to be refused, are not among them.
QStringList declared(const Call &c)
{
    QStringList names;
    for (const Option &o : c.command.options)
        names << o.name;
    return names;
}

// The declared options; with --out the workbook holds both sides, so --side is refused.
QStringList takenWithOut(const Call &c)
{
    QStringList taken = declared(c);
    // With --out, side leaves the list and refuseOptions rejects it. Without --out, removing out
    // has no effect, since refuseOptions looks only at options that are set.
    taken.removeAll(c.isSet(QStringLiteral("out")) ? QStringLiteral("side") : QStringLiteral("out"));
    return taken;
}

// The complement of taken within ReportOptions. For the debts report this leaves category, group,
// sort, table, by and kind, which get parsed so that refuseOptions can reject them by name.
QStringList others(const QList<Option> &taken)
{
    QStringList names = ReportOptions;
    for (const Option &o : taken)
        names.removeAll(o.name);
    return names;
}

// A report's command line: no positional arguments, the conditions read.
ReportFilter reportFilter(const Call &c)
{
    // The result is dropped; only the check of the positional arguments matters.
    c.arguments();
    if (c.isSet(QStringLiteral("from")) != c.isSet(QStringLiteral("to")))
        throw UsageError{QStringLiteral("--from and --to go together")};
    ReportFilter f;
    if (c.isSet(QStringLiteral("from"))) {
        // Parsing and writing the date out again gives f one fixed form, YYYY-MM-DD, which
        // addPeriodReport reads back with the same format. Without the option both dates stay
        // empty, and an empty f.from is how the later code recognises that no period was given.
        f.from = parseDate(c.value(QStringLiteral("from"))).toString(Qt::ISODate);
        f.to = parseDate(c.value(QStringLiteral("to"))).toString(Qt::ISODate);
    }
    if (c.isSet(QStringLiteral("account")))
        f.account = c.value(QStringLiteral("account"));
    if (c.isSet(QStringLiteral("member")))
        f.member = c.value(QStringLiteral("member"));
    f.category = c.value(QStringLiteral("category"));
    return f;
}

// The value of a choice option (its default when absent); anything else is a usage error.
QString choice(const Call &c, const QString &name, const QStringList &allowed)
{
    // The first entry of allowed is the default, so the order of the list matters and the list
    // must not be empty. With {"income", "expense"} a missing option gives "income".
    const QString value = c.isSet(name) ? c.value(name) : allowed.first();
    if (!allowed.contains(value))
        throw UsageError{QStringLiteral("--") + name + QStringLiteral(" must be one of: ")
                         + allowed.join(QStringLiteral(", "))};
    return value;
}

EntrySide side(const QString &word)
{
    // Everything except "income" becomes Expense. Callers pass the word through choice() first, so
    // that "expense" is the only other word to arrive.
    return word == QLatin1String("income") ? EntrySide::Income : EntrySide::Expense;
}

// withCount must agree with the header the caller has just printed: three columns for stats and
// debts, two for analysis.
void printGroups(Session &book, const QList<GroupRow> &rows, bool withCount)
{
    for (const GroupRow &r : rows)
        book.printRow(withCount ? QStringList{r.group, QString::number(r.count), r.amount.toPlain()}
                                : QStringList{r.group, r.amount.toPlain()});
}

// The workbook file of --out, which must not exist yet; empty without --out.
QString outFile(const Call &c)
{
    if (!c.isSet(QStringLiteral("out")))
        return {};
    const QString out = c.value(QStringLiteral("out"));
    // The callers take an empty result to mean that rows are wanted. An empty file name must
    // therefore fail here, or --out would be dropped without a word.
    if (out.isEmpty())
        throw UsageError{QStringLiteral("--out needs a file")};
    // An empty refusal means the file may be written. Because this runs while the command line is
    // read, an unusable file stops the command before the report is computed.
    if (const QString refusal = NewFile::refusal(out); !refusal.isEmpty())
        throw CommandError{refusal + QStringLiteral(": ") + out};
    return out;
}

// The dates a workbook's title names: the period given, or the window's first one.
std::pair<QString, QString> titleDates(const ReportFilter &f, const QDate &today)
{
    // Testing from alone is enough, since reportFilter accepts the two dates only together.
    if (!f.from.isEmpty())
        return {f.from, f.to};
    // addMonths falls back to the last day of a shorter month: 2024-03-31 gives 2024-02-29 to
    // 2024-03-31. These dates go into the title only; the filter stays without a period.
    return {today.addMonths(-1).toString(Qt::ISODate), today.toString(Qt::ISODate)};
}

const Option Out{.name = "out",
                 .value = "FILE.xlsx",
                 .help = "the window's workbook instead of the rows; prints FILE; an existing FILE is left alone"};
// Reports declare this capitalised variant, not options::from, for its longer help. It is built at
// start-up from the header's constant, which is defined earlier in the same translation unit and
// so is initialised first.
const Option From = options::withHelp(options::from, "the first day of the period (with --to); the title of --out "
                                                     "names a month back from today without it");

// A report of the family: the options it takes, the others parsed to be refused by name.
Command report(const QString &name, QList<Option> taken, const QString &help,
               std::function<BookStep(const Call &)> onBook)
{
    // book has to be added before others() runs, or it would end up among the options to be
    // refused.
    taken.prepend(options::book);
    // Computed before taken is moved into the command below, as the list can't be relied on after
    // the move.
    const QStringList family = others(taken);
    return {.words = {"report", name},
            .options = std::move(taken),
            .familyOptions = family,
            .help = help,
            .onBook = std::move(onBook)};
}

// Registers one report for both period lengths; kind supplies the first period, the headers and
// the yearly flag. The handler keeps kind by reference and runs long after this function has
// returned, so callers must pass an object that lives on, not a temporary.
void addPeriodReport(CommandList &list, const QString &name, const PeriodKind &kind, const QString &help)
{
    list.add(report(name, {From, options::to, options::account, options::member, Out}, help,
                    [&kind](const Call &c) -> BookStep {
                        refuseOptions(c, declared(c));
                        const ReportFilter f = reportFilter(c);
                        const QString out = outFile(c);
                        // Without dates, the window's first period.
                        auto [from, to] = kind.initialPeriod(c.session.today());
                        // Given dates replace both ends of the first period. fromString can read
                        // them because reportFilter wrote them in this format.
                        if (!f.from.isEmpty()) {
                            from = QDate::fromString(f.from, Qt::ISODate);
                            to = QDate::fromString(f.to, Qt::ISODate);
                        }
                        return [=, &kind](Session &book) {
                            // from and to are passed beside f because f's own dates are empty when
                            // the first period is used. f still brings the account and member
                            // conditions.
                            const PeriodReport r(kind, Statistics(book.dm()).periods(kind.yearly, from, to, f));
                            // The return ends the step, so a command writes either the workbook or
                            // the rows. The other reports branch in the same way.
                            if (!out.isEmpty())
                                return book.writeWorkbook(r.workbook(book.dm().book()), out);
                            book.printRow(kind.headers());
                            for (const PeriodRow &p : r.rows())
                                book.printRow({p.period, p.income.toPlain(), QString::number(p.incomeCount),
                                               p.expense.toPlain(), QString::number(p.expenseCount), p.surplus.toPlain(),
                                               WideMoney::formatHundredths(p.ratioHundredths)});
                        };
                    }));
}

} // namespace

// The handlers share one order: refuse foreign options, read the filter, check the choices, check
// the output file, and only then return the step. The steps capture by copy, as the handler's
// locals are gone when they run.
void addReportCommands(CommandList &list)
{
    using namespace options;
    list.add(report(
        "stats",
        {From, to, account, member,
         {.name = "group", .value = "ITEM", .help = "the window's grouping, in its words (default 收支类别)"},
         {.name = "sort", .value = "ITEM", .help = "the window's sort, in its words (default 金额降序)"},
         {.name = "side", .value = "SIDE", .help = "income or expense (default income); not with --out"}, Out},
        "the income and expense statistics: group, count, amount; the workbook holds both sides with the surplus "
        "and the accounts' balances at --to",
        [](const Call &c) -> BookStep {
            // takenWithOut, not declared(), because this report has a --side that makes no sense
            // for a workbook holding both sides.
            refuseOptions(c, takenWithOut(c));
            const ReportFilter f = reportFilter(c);
            // The default is the first of groupItems(), whatever the help says, so the help must
            // follow a change there. The check also matters later: the step dereferences
            // groupingOf(group) without a test and relies on group being one of these items. sort
            // is defaulted and checked in the same way.
            const QString group = choice(c, QStringLiteral("group"), Statistics::groupItems());
            const QString sort = choice(c, QStringLiteral("sort"), Statistics::sortItems());
            const EntrySide s = side(choice(c, QStringLiteral("side"), {QStringLiteral("income"), QStringLiteral("expense")}));
            const QString out = outFile(c);
            const auto title = titleDates(f, c.session.today());
            return [=](Session &book) {
                if (!out.isEmpty()) {
                    const IncomeExpenseResult r = IncomeExpenseResult::compute(Statistics(book.dm()), group, sort, f);
                    return book.writeWorkbook(StatisticsWorkbooks(book.dm()).incomeExpense(r, title), out);
                }
                // The texts are the window's; the logic takes the grouping and the sort they name.
                const Grouping grouping = *Statistics::groupingOf(group);
                const QList<GroupRow> rows = Statistics(book.dm()).groups(s, grouping, Statistics::sortOf(sort), f);
                book.printRow({Statistics::groupTitle(s, grouping), QStringLiteral("笔数"), QStringLiteral("金额")});
                printGroups(book, rows, true);
            };
        }));
    list.add(report(
        "debts",
        {From, to, account, member,
         {.name = "side", .value = "SIDE", .help = "debt or credit (default debt); not with --out"}, Out},
        "the open debts or credits by counterparty: counterparty, count, open amount; the workbook holds both side "
        "by side",
        [](const Call &c) -> BookStep {
            refuseOptions(c, takenWithOut(c));
            const ReportFilter f = reportFilter(c);
            // choice() has already rejected other words, so false can only mean credit.
            const bool debts = choice(c, QStringLiteral("side"), {QStringLiteral("debt"), QStringLiteral("credit")})
                               == QLatin1String("debt");
            const QString out = outFile(c);
            const auto title = titleDates(f, c.session.today());
            return [=](Session &book) {
                if (!out.isEmpty())
                    return book.writeWorkbook(
                        StatisticsWorkbooks(book.dm()).openAmounts(OpenAmountResult::compute(Statistics(book.dm()), f), title),
                        out);
                const QList<GroupRow> rows = Statistics(book.dm()).openAmounts(debts, f);
                // The first header follows the same flag as the query: debts are listed by
                // creditor, credits by debtor.
                book.printRow(debts ? QStringList{QStringLiteral("债权人"), QStringLiteral("笔数"), QStringLiteral("未还金额")}
                                    : QStringList{QStringLiteral("债务人"), QStringLiteral("笔数"), QStringLiteral("未收金额")});
                printGroups(book, rows, true);
            };
        }));
    addPeriodReport(list, "monthly", PeriodKind::monthly(),
                    "every month from --from's to --to's (without dates the window's first period): month, income, "
                    "count, expense, count, surplus, ratio");
    addPeriodReport(list, "yearly", PeriodKind::yearlyKind(),
                    "every year from --from's to --to's (without dates the window's first period), columns as monthly");
    list.add(report(
        "crosstab",
        {{.name = "table", .value = "SIDE", .help = "income or expense (default income)"},
         {.name = "by", .value = "BY", .help = "category, account or member (default category)"}, Out},
        "the whole book month by month against the groups, with a 合计 row and column",
        [](const Call &c) -> BookStep {
            refuseOptions(c, declared(c));
            // The filter is dropped because this report covers the whole book. Its options were
            // refused one line earlier, which leaves the check of the positional arguments as the
            // purpose of the call.
            reportFilter(c);
            const QString out = outFile(c);
            const EntrySide s = side(choice(c, QStringLiteral("table"), {QStringLiteral("income"), QStringLiteral("expense")}));
            const QString by = choice(c, QStringLiteral("by"),
                                      {QStringLiteral("category"), QStringLiteral("account"), QStringLiteral("member")});
            return [=](Session &book) {
                // Computed before the branch, since the workbook and the rows are both made from
                // it.
                const CrossTab t = Statistics(book.dm()).crossTab(s, by);
                if (!out.isEmpty())
                    return book.writeWorkbook(crossTabWorkbook(book.dm().book(), CrossTabKind::of(s, by), t), out);
                // Each row has the group cells plus three more: number, month and total. With 4
                // groups that is 7 columns, in the header, the months and the closing row alike.
                book.printRow(QStringList{QStringLiteral("序号"), QStringLiteral("月份")} + t.groups
                              + QStringList{QStringLiteral("合计")});
                const auto amounts = [](const QList<WideMoney> &values) {
                    QStringList texts;
                    for (const WideMoney &m : values)
                        texts << m.toPlain();
                    return texts;
                };
                // m indexes months, cells and monthTotals together, so the three lists must be
                // equally long. The printed number starts at 1. Without months the loop prints
                // nothing, and the header is followed directly by the totals.
                for (int m = 0; m < t.months.size(); ++m)
                    book.printRow(QStringList{QString::number(m + 1), t.months.at(m)} + amounts(t.cells.at(m))
                                  + QStringList{t.monthTotals.at(m).toPlain()});
                // The empty first cell stands in for the number, so that the totals line up under
                // their groups.
                book.printRow(QStringList{QString(), QStringLiteral("合计")} + amounts(t.groupTotals)
                              + QStringList{t.total.toPlain()});
            };
        }));
    list.add(report(
        "analysis",
        {From, to, account, member, withHelp(category, "the category analysed"),
         {.name = "group", .value = "ITEM", .help = "the window's item, in its words (default 月收入 or 月支出)"},
         {.name = "kind", .value = "SIDE", .help = "income or expense (default income)"}, Out},
        "the income or expense analysis: item, amount",
        [](const Call &c) -> BookStep {
            refuseOptions(c, declared(c));
            const ReportFilter f = reportFilter(c);
            const EntrySide s = side(choice(c, QStringLiteral("kind"), {QStringLiteral("income"), QStringLiteral("expense")}));
            // The side has to be known first, because the items allowed for --group and their
            // default depend on it. The step doesn't use kind; it works from s and group.
            const AnalysisKind &kind = AnalysisKind::of(s);
            // The default is firstItem(), not the first entry of items() that choice() would take,
            // so choice() is called only when the option is set.
            const QString group = c.isSet(QStringLiteral("group")) ? choice(c, QStringLiteral("group"), kind.items())
                                                                    : kind.firstItem();
            const QString out = outFile(c);
            return [=](Session &book) {
                if (!out.isEmpty())
                    return book.writeWorkbook(
                        StatisticsWorkbooks(book.dm()).analysis(AnalysisResult::compute(Statistics(book.dm()), s, group, f)),
                        out);
                // Dereferenced without a test: group is either an entry of this side's items() or
                // its firstItem(), and both are expected to name a grouping.
                const QList<GroupRow> rows = Statistics(book.dm()).analysis(s, *Statistics::analysisGroupingOf(s, group), f);
                book.printRow({QStringLiteral("统计的项"), QStringLiteral("金额")});
                // false leaves out the count, matching the two headers above.
                printGroups(book, rows, false);
            };
        }));
}

} // namespace orvalo::cli
