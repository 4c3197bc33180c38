// Plans: writing plan rows by a rule, listing them and executing them.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "plans/logic/Plans.h"

#include <algorithm>

namespace orvalo::cli {

namespace {

// The steps built in addPlanCommands keep this reference, or a pointer made from it, and use it
// after the parsing is done. It must therefore refer to a PlanKind that outlives the call, not to
// a temporary.
const PlanKind &planKind(const QString &word)
{
    if (const PlanKind *kind = PlanKind::byCommandWord(word))
        return *kind;
    throw UsageError{QStringLiteral("unknown plan kind: ") + word};
}

// The name option of a plan kind: --counterparty for debts and credits, --category otherwise.
QString planName(const PlanKind &kind, const Call &c)
{
    // Only the option of the other group is refused here. When the right one is missing nothing is
    // thrown, which is why planConditions tests isSet again before it filters by the name.
    const bool contact = kind.names == LookupKind::Contacts;
    if (c.isSet(contact ? QStringLiteral("category") : QStringLiteral("counterparty")))
        throw UsageError{contact ? QStringLiteral("a debt or credit plan takes --counterparty, not --category")
                                 : QStringLiteral("this plan kind takes --category, not --counterparty")};
    return c.value(contact ? QStringLiteral("counterparty") : QStringLiteral("category"));
}

// Reads one number of a rule and turns a missing or unreadable one into a usage error that names
// the option. It checks no range: any int, a negative one included, goes on to PlanRule.
int ruleNumber(const Call &c, const QString &name)
{
    if (!c.isSet(name))
        throw UsageError{QStringLiteral("this rule needs --") + name};
    bool ok = false;
    const int n = c.value(name).toInt(&ok);
    // toInt clears ok for empty text, for "2.5" and for a number too large for an int such as
    // 3000000000, so all of these end in the same error.
    if (!ok)
        throw UsageError{QStringLiteral("not a number: --") + name + QLatin1Char(' ') + c.value(name)};
    return n;
}

// Finds the table entry whose word equals --rule, refuses number options that the entry doesn't
// list, then lets the entry's make read the ones it does. A new rule needs its entry here, and its
// word in the final error and in the help of plan add.
PlanRule planRule(const Call &c)
{
    const QString rule = c.value(QStringLiteral("rule"));
    // The lambdas in make capture nothing, since only such lambdas convert to a plain function
    // pointer. That is why each takes the Call as a parameter.
    const struct
    {
        const char *word;
        QStringList numbers; // the options the rule takes, in PlanRule's order
        PlanRule (*make)(const Call &);
    } rules[] = {
        {.word = "daily", .numbers = {}, .make = [](const Call &) { return PlanRule::daily(); }},
        {.word = "every-days",
         .numbers = {QStringLiteral("every")},
         .make = [](const Call &k) { return PlanRule::everyDays(ruleNumber(k, QStringLiteral("every"))); }},
        {.word = "monthly",
         .numbers = {QStringLiteral("day")},
         .make = [](const Call &k) { return PlanRule::monthly(ruleNumber(k, QStringLiteral("day"))); }},
        {.word = "yearly",
         .numbers = {QStringLiteral("month"), QStringLiteral("day")},
         .make =
             [](const Call &k) {
                 // C++ leaves the evaluation order of the two arguments open. When both --month
                 // and --day are missing, either may be the one the error names.
                 return PlanRule::yearly(ruleNumber(k, QStringLiteral("month")), ruleNumber(k, QStringLiteral("day")));
             }},
        {.word = "every-months",
         .numbers = {QStringLiteral("every"), QStringLiteral("day")},
         .make =
             [](const Call &k) {
                 return PlanRule::everyMonths(ruleNumber(k, QStringLiteral("every")), ruleNumber(k, QStringLiteral("day")));
             }},
    };
    for (const auto &r : rules) {
        if (rule != QLatin1String(r.word))
            continue;
        // A surplus number is an error, not ignored. With --rule monthly --day 5 --month 3, month
        // is set but numbers holds only day, so the user reads "--rule monthly takes no --month".
        // Missing numbers are caught afterwards by ruleNumber inside make.
        for (const QString &name : {QStringLiteral("every"), QStringLiteral("month"), QStringLiteral("day")})
            if (c.isSet(name) && !r.numbers.contains(name))
                throw UsageError{QStringLiteral("--rule ") + rule + QStringLiteral(" takes no --") + name};
        return r.make(c);
    }
    throw UsageError{QStringLiteral("--rule must be daily, every-days, monthly, yearly or every-months")};
}

QString requiredDate(const Call &c, const QString &name)
{
    if (!c.isSet(name))
        throw UsageError{QStringLiteral("--") + name + QStringLiteral(" is required")};
    // Called for its check alone: the parsed date is dropped and the text goes back as typed.
    parseDate(c.value(name));
    return c.value(name);
}

// The kind and the conditions of the plan list and execution windows.
std::pair<const PlanKind *, EntryFilter> planConditions(const Call &c)
{
    // The result is dropped. The call is there to check the positional arguments, of which the
    // commands using this function declare none.
    c.arguments();
    if (!c.isSet(QStringLiteral("kind")))
        throw UsageError{QStringLiteral("--kind is required")};
    const PlanKind &kind = planKind(c.value(QStringLiteral("kind")));
    EntryFilter filter;
    // True when exactly one of the two is set. Both together give a period, and neither leaves the
    // filter's own default period in place.
    if (c.isSet(QStringLiteral("from")) != c.isSet(QStringLiteral("to")))
        throw UsageError{QStringLiteral("--from and --to go together")};
    if (c.isSet(QStringLiteral("from"))) {
        filter.period = EntryFilter::Period::Between;
        filter.from = requiredDate(c, QStringLiteral("from"));
        filter.to = requiredDate(c, QStringLiteral("to"));
    }
    // Runs even when no name is given, because it also refuses the option that doesn't fit the
    // kind.
    const QString name = planName(kind, c);
    // At most one of the two can be set by now, so name is the value of that one. The category
    // field carries the counterparty as well: for a debt plan, --counterparty Li filters by
    // category "Li".
    if (c.isSet(QStringLiteral("category")) || c.isSet(QStringLiteral("counterparty")))
        filter.category = name;
    // This and the next conditions test isSet, not empty text, so an option given with an empty
    // value still reaches the filter.
    if (c.isSet(QStringLiteral("account")))
        filter.account = c.value(QStringLiteral("account"));
    if (c.isSet(QStringLiteral("member")))
        filter.member = c.value(QStringLiteral("member"));
    if (c.isSet(QStringLiteral("remark")))
        filter.remark = c.value(QStringLiteral("remark"));
    return {&kind, filter};
}

// Looks the rows up one by one and prints them in the order of ids, so the caller decides the
// order. An id without a row is left out silently.
void printPlans(Session &book, const QList<qint64> &ids)
{
    Plans plans(book.dm());
    for (const qint64 id : ids)
        if (const auto r = plans.row(id))
            book.printRow({QString::number(r->id), r->kind, r->date, r->name, r->amount.toPlain(), r->account, r->member,
                           r->remark});
}

void executePlans(Session &book, const QList<qint64> &ids)
{
    const Plans::Outcome o = Plans(book.dm()).execute(ids);
    // Blocked plans turn the whole run into a command error, so the summary line below is printed
    // only when none was blocked.
    if (!o.blocked.isEmpty())
        throw CommandError{Plans::blockedMessage(o.blocked)};
    // Plans not yet due count as skipped for the user: executed 3, skipped 1 and notDue 2 print
    // "executed 3, skipped 3".
    book.out() << "executed " << o.executed << ", skipped " << o.skipped + o.notDue << "\n";
}

// Feeds help texts only. PlanKind::byCommandWord decides which words are accepted, so a change
// there has to be repeated here.
const QString KindWords = QStringLiteral("income, expense, invest, debt or credit");

// Shared by plan list and plan execute, so that a user can preview with one command what the other
// will pick. planConditions reads these options, and the two must change together.
QList<Option> conditionOptions()
{
    using namespace options;
    return {book,
            {.name = "kind", .value = "KIND", .help = "the plans' kind: " + KindWords, .required = true},
            from,
            to,
            withHelp(category, "the category (income, expense, invest)"),
            withHelp(counterparty, "the creditor or debtor (debt, credit)"),
            account,
            member,
            {.name = "remark", .value = "TEXT", .help = "text the remark contains"}};
}

} // namespace

// Each onBook handler works in two stages. It first reads and checks the command line, throwing on
// bad input, and then returns a step that does the work once it is given a Session. Checks that
// need no book belong in the first stage.
void addPlanCommands(CommandList &list)
{
    using namespace options;
    list.add({
        .words = {"plan", "add"},
        .arguments = {{.name = "KIND", .help = KindWords}},
        .argumentRefusal = "plan add needs a kind",
        .options = {book,
                    withHelp(category, "the category (income, expense, invest)"),
                    withHelp(counterparty, "the creditor or debtor (debt, credit)"),
                    amount,
                    required(account),
                    required(member),
                    remark,
                    required(withHelp(from, "the first day the rule may fall on")),
                    required(withHelp(to, "the last day the rule may fall on")),
                    {.name = "rule",
                     .value = "RULE",
                     .help = "daily | every-days --every N | monthly --day D | yearly --month M --day D | "
                             "every-months --every N --day D",
                     .required = true},
                    {.name = "every", .value = "N", .help = "days or months between two plans"},
                    {.name = "month", .value = "M", .help = "the month of a yearly plan"},
                    {.name = "day", .value = "D", .help = "the day of the month"}},
        .help = "writes a plan row for every day the rule falls on; prints how many it wrote",
        .onBook =
            [](const Call &c) -> BookStep {
                const PlanKind &kind = planKind(c.arguments().first());
                // The values are matched to PlanInput's fields by position, and several neighbours
                // are texts, so a swap would still compile. A braced list is evaluated from left
                // to right: a wrong name option is reported before a bad rule, and a bad rule
                // before a bad date.
                const PlanInput input{planName(kind, c),
                                      c.value(QStringLiteral("amount")),
                                      c.value(QStringLiteral("account")),
                                      c.value(QStringLiteral("member")),
                                      c.value(QStringLiteral("remark")),
                                      planRule(c),
                                      requiredDate(c, QStringLiteral("from")),
                                      requiredDate(c, QStringLiteral("to"))};
                // input is copied because the handler has returned by the time the step runs. kind
                // is captured by reference and refers to the PlanKind itself, not to the local
                // name.
                return [=, &kind](Session &book) { book.out() << Plans(book.dm()).save(kind, input) << "\n"; };
            },
    });
    list.add({
        .words = {"plan", "list"},
        .argumentRefusal = "takes options only",
        .options = conditionOptions(),
        .help = "the plans not executed: ID, kind, date, name, amount, account, member, remark",
        .onBook =
            [](const Call &c) -> BookStep {
                const auto [kind, filter] = planConditions(c);
                // The ids are looked up inside the step, as that needs the book. The captured kind
                // is a pointer, and the filter is a copy.
                return [kind, filter](Session &book) { printPlans(book, Plans(book.dm()).listedIds(*kind, filter)); };
            },
    });
    list.add({
        .words = {"plan", "execute"},
        .argumentRefusal = "takes options only",
        .options = conditionOptions(),
        .help = "executes the plans plan list shows that are dated up to today (\"executed N, skipped M\"); a plan "
                "executed meanwhile is skipped, and a plan whose account is gone stops the run before anything is "
                "written (exit 1, the plans named)",
        .onBook =
            [](const Call &c) -> BookStep {
                const auto [kind, filter] = planConditions(c);
                // Uses the same selection as plan list, later dates included. Those come back from
                // execute as notDue and are counted as skipped.
                return [kind, filter](Session &book) { executePlans(book, Plans(book.dm()).listedIds(*kind, filter)); };
            },
    });
    list.add({
        .words = {"plan", "due"},
        .argumentRefusal = "plan due takes only --book",
        .options = {book},
        .help = "the plans not executed dated up to today, columns as plan list",
        .onBook =
            [](const Call &c) -> BookStep {
                c.arguments();
                return [](Session &book) {
                    QList<qint64> ids = Plans(book.dm()).dueIds();
                    // Sorted by id for printing only; plan execute-due passes on the order of
                    // dueIds as it comes.
                    std::sort(ids.begin(), ids.end());
                    printPlans(book, ids);
                };
            },
    });
    list.add({
        .words = {"plan", "execute-due"},
        .argumentRefusal = "plan execute-due takes only --book",
        .options = {book},
        .help = "executes them, newest first, as the due-plans dialog does",
        .onBook =
            [](const Call &c) -> BookStep {
                c.arguments();
                // Don't sort here as plan due does: the order of dueIds is the order the plans are
                // handed to execute.
                return [](Session &book) { executePlans(book, Plans(book.dm()).dueIds()); };
            },
    });
}

} // namespace orvalo::cli
