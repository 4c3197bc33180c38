// Debts, credits and investments: rows with an open amount, their records and amount changes.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"

#include <algorithm>

namespace orvalo::cli {

namespace {

// Ties the first word of a command to its kind. It holds a function and not the kind itself, so
// the kinds are fetched when the commands are registered and not while this file's constants are
// set up.
struct KindWord
{
    const char *word;
    const OpenAmountKind &(*kind)();
};

// The order matters: repay is registered for entry 0 and collect for entry 1. addForEachKind goes
// through all three.
const KindWord Kinds[] = {
    {.word = "debt", .kind = &OpenAmountKind::debt},
    {.word = "credit", .kind = &OpenAmountKind::credit},
    {.word = "invest", .kind = &OpenAmountKind::investment},
};

// Decides which of --category and --counterparty applies and whether a record has a profit to
// print.
bool isInvestment(const OpenAmountKind &kind)
{
    return kind.id == OpenAmountKind::Investment;
}

QString dateOption(const Call &c)
{
    // Today's date comes from the session as text and goes through the same check as a date that
    // was typed in.
    const QString date = c.isSet(QStringLiteral("date")) ? c.value(QStringLiteral("date")) : c.session.todayText();
    // The parsed date is dropped: the call is there to throw for anything that is not a YYYY-MM-DD
    // day. The text itself is passed on.
    parseDate(date);
    return date;
}

// What add and modify take from the options; the date defaults to today.
OpenAmountInput openAmountInput(const OpenAmountKind &kind, const Call &c)
{
    const bool investment = isInvestment(kind);
    // All three kinds are declared with the same options, so the one that does not fit has to be
    // refused here: --counterparty for an investment, --category for a debt or credit. Otherwise
    // it would be ignored without a word.
    if (c.isSet(investment ? QStringLiteral("counterparty") : QStringLiteral("category")))
        throw UsageError{investment ? QStringLiteral("an investment takes --category, not --counterparty")
                                    : QStringLiteral("a debt or credit takes --counterparty, not --category")};
    // The second field is the row's name: the category of an investment, the counterparty of the
    // other kinds. The amount goes on as text and is not parsed here.
    return {dateOption(c), c.value(investment ? QStringLiteral("category") : QStringLiteral("counterparty")),
            c.value(QStringLiteral("amount")), c.value(QStringLiteral("account")), c.value(QStringLiteral("member")),
            c.value(QStringLiteral("remark"))};
}

// A record's account, member, date and remark; account and member default to the row's.
RecordInput recordInput(const Call &c, const OpenAmounts::Row &row, const QString &amount)
{
    // Whether the option was given decides, not whether it is empty: --account "" passes an empty
    // text on and does not fall back to the row's account. The amount is a parameter because the
    // callers differ in what they use when none is given.
    return {dateOption(c), amount,
            c.isSet(QStringLiteral("account")) ? c.value(QStringLiteral("account")) : row.account,
            c.isSet(QStringLiteral("member")) ? c.value(QStringLiteral("member")) : row.member,
            c.value(QStringLiteral("remark"))};
}

const Argument Id{.name = "ID", .help = "the debt's, credit's or investment's ID"};

// Shared by add and modify. It offers both --counterparty and --category, as one list serves all
// kinds; openAmountInput sorts out which one is allowed.
QList<Option> rowOptions()
{
    using namespace options;
    return {book,
            date,
            amount,
            required(account),
            required(member),
            withHelp(counterparty, "the creditor or debtor (debt and credit)"),
            withHelp(category, "the investment category (invest)"),
            remark};
}

// Repayments, collections and amount changes take an amount; account and member default to the row's.
QList<Option> recordOptions(const QString &amountHelp)
{
    using namespace options;
    // The amount is an option of its own here because its help differs: a repayment falls back to
    // the whole open amount, an increase or decrease does not.
    return {book,   date,  {.name = "amount", .value = "X", .help = amountHelp},
            withHelp(account, "the account; the row's when not given"),
            withHelp(member, "the family member; the row's when not given"), remark};
}

// One declaration for the three kinds, with what each kind runs.
void addForEachKind(CommandList &list, const Command &shape,
                    const std::function<BookStep(const OpenAmountKind &, const Call &)> &onBook)
{
    // Each kind gets its own copy of the shape with its word put in front: {"add"} becomes
    // {"debt", "add"}, {"credit", "add"} and {"invest", "add"}.
    for (const KindWord &k : Kinds) {
        Command c = shape;
        c.words.prepend(QString::fromLatin1(k.word));
        const OpenAmountKind &kind = k.kind();
        // onBook is copied into the closure, since the parameter may be gone when the command is
        // run. The kind is held by reference, so the functions in Kinds must return objects that
        // outlive the command list.
        c.onBook = [onBook, &kind](const Call &call) { return onBook(kind, call); };
        list.add(std::move(c));
    }
}

// Registers an action that belongs to one kind only. Repaying a debt and collecting a credit are
// the same call to repay; the kind passed along makes the difference.
void addRecordCommand(CommandList &list, const KindWord &k, const QString &action, const QString &help)
{
    const OpenAmountKind &kind = k.kind();
    list.add({
        .words = {QString::fromLatin1(k.word), action},
        .arguments = {Id},
        .argumentRefusal = "needs an ID",
        .options = recordOptions("the amount; the whole open amount when not given"),
        .help = help,
        .onBook =
            [&kind](const Call &c) -> BookStep {
                const qint64 id = parseId(c.arguments().first());
                // The whole Call is copied, because recordInput needs its options again inside the
                // step, when the row to take defaults from is known.
                const Call call = c;
                // Kept apart from the text, so that an amount given as an empty text is passed on
                // as such and not taken for one left out.
                const bool amountSet = c.isSet(QStringLiteral("amount"));
                const QString amountGiven = c.value(QStringLiteral("amount"));
                return [=, &kind](Session &book) {
                    // The row is read when the step runs, not when the command line is parsed, so
                    // the amount, account and member used as defaults are the book's current ones.
                    // With 300 open and no --amount, the record is for 300.
                    const OpenAmounts::Row row = OpenAmounts(book.dm(), kind).requireRow(id);
                    // As the dialog opens: the whole open amount.
                    const QString amount = amountSet ? amountGiven : row.amount.toPlain();
                    book.out() << OpenAmountRecords(book.dm(), kind).repay(id, recordInput(call, row, amount)) << "\n";
                };
            },
    });
}

} // namespace

// Registers nine actions for each of the three kinds and four that belong to a single kind: repay,
// collect, return and writeoff. The steps take their kind by reference and everything else by
// value, as they run after this function has returned.
void addOpenAmountCommands(CommandList &list)
{
    addForEachKind(list,
                   {.words = {"add"},
                    .argumentRefusal = "add takes options only",
                    .options = rowOptions(),
                    .help = "a new debt, credit or investment; --counterparty for a debt or credit, --category for an "
                            "investment; prints the new ID"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       c.arguments();
                       // Built before the step, so a wrong option or a bad date is refused while
                       // nothing has been written.
                       const OpenAmountInput input = openAmountInput(kind, c);
                       return [=, &kind](Session &book) { book.out() << OpenAmounts(book.dm(), kind).save(input) << "\n"; };
                   });
    addForEachKind(list,
                   {.words = {"modify"},
                    .arguments = {Id},
                    .argumentRefusal = "modify needs an ID",
                    .options = rowOptions(),
                    .help = "changes a row; the same options as add"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       // The input is made as for add, without looking at the row that is changed.
                       // A --date left out therefore means today, not the date the row has. A bad
                       // option is reported before a bad ID, because this line comes first.
                       const OpenAmountInput input = openAmountInput(kind, c);
                       const qint64 id = parseId(c.arguments().first());
                       return [=, &kind](Session &book) { OpenAmounts(book.dm(), kind).modify(id, input); };
                   });
    addForEachKind(list,
                   {.words = {"delete"}, .arguments = {Id}, .argumentRefusal = "delete needs an ID",
                    .options = {options::book}, .help = "deletes a row"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       // parseId lets only positive whole numbers through, so 0, a negative number
                       // or a word never reaches remove.
                       const qint64 id = parseId(c.arguments().first());
                       return [=, &kind](Session &book) { OpenAmounts(book.dm(), kind).remove(id); };
                   });
    addForEachKind(list,
                   {.words = {"list"},
                    .argumentRefusal = "list takes only --book",
                    .options = {options::book},
                    .help = "ID, date, counterparty or category, open amount, account, member, repaid/collected total "
                            "or profit total, remark"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       c.arguments();
                       return [&kind](Session &book) {
                           // The fields keep one order for all kinds; name is the counterparty or
                           // the category, and recordTotal is what was repaid, collected or, for
                           // an investment, gained.
                           for (const OpenAmounts::Row &r : OpenAmounts(book.dm(), kind).rows())
                               book.printRow({QString::number(r.id), r.date, r.name, r.amount.toPlain(), r.account,
                                              r.member, r.recordTotal.toPlain(), r.remark});
                       };
                   });
    // The index must point at the debt entry of Kinds and the next one at credit, or the action
    // would be registered under another kind's word.
    addRecordCommand(list, Kinds[0], QStringLiteral("repay"), QStringLiteral("a repayment of the debt; prints the record's ID"));
    addRecordCommand(list, Kinds[1], QStringLiteral("collect"),
                     QStringLiteral("a collection of the credit; prints the record's ID"));
    // Bound once for the command below, whose closures hold it by reference.
    const OpenAmountKind &investment = OpenAmountKind::investment();
    // Declared on its own and not through addRecordCommand, because a return has two figures,
    // principal and profit, and neither has a default.
    list.add({
        .words = {"invest", "return"},
        .arguments = {Id},
        .argumentRefusal = "return needs an ID",
        .options = {options::book, options::date,
                    {.name = "principal", .value = "P", .help = "the principal returned", .required = true},
                    {.name = "profit", .value = "S", .help = "the profit (negative for a loss)", .required = true},
                    options::withHelp(options::account, "the account; the investment's when not given"),
                    options::withHelp(options::member, "the family member; the investment's when not given"),
                    options::remark},
        .help = "a return of an investment; prints the record's ID",
        .onBook =
            [&investment](const Call &c) -> BookStep {
                // Asks only whether both were given. Their text goes on unparsed, so a profit of 0
                // or a negative one for a loss is not stopped here.
                if (!c.isSet(QStringLiteral("principal")) || !c.isSet(QStringLiteral("profit")))
                    throw UsageError{QStringLiteral("invest return needs --principal and --profit")};
                const qint64 id = parseId(c.arguments().first());
                const Call call = c;
                return [=, &investment](Session &book) {
                    const OpenAmounts::Row row = OpenAmounts(book.dm(), investment).requireRow(id);
                    // Used for the date, account, member and remark alone. The amount stays empty
                    // and is not read, as the two figures are taken from the call below.
                    const RecordInput r = recordInput(call, row, QString());
                    book.out() << OpenAmountRecords(book.dm(), investment)
                                      .giveReturn(id, {r.date, call.value(QStringLiteral("principal")),
                                                       call.value(QStringLiteral("profit")), r.account, r.member, r.remark})
                               << "\n";
                };
            },
    });
    addForEachKind(list,
                   {.words = {"records"},
                    .arguments = {Id},
                    .argumentRefusal = "records needs an ID",
                    .options = {options::book},
                    .help = "the row's records in ID order: ID, date, amount (an investment's principal and profit), "
                            "account, member, remark"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       const qint64 id = parseId(c.arguments().first());
                       return [=, &kind](Session &book) {
                           // The returned row is dropped: the call is there for its demand that
                           // the row exist, before its records are asked for.
                           OpenAmounts(book.dm(), kind).requireRow(id);
                           QList<OpenAmountRecords::Record> records = OpenAmountRecords(book.dm(), kind).records(id);
                           // Sorted here because the help promises ID order, so the command does
                           // not depend on the order in which records() returns them.
                           std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
                           for (const OpenAmountRecords::Record &r : records) {
                               // For an investment this amount is the principal, and the profit
                               // follows as a field of its own. Its rows thus have seven fields,
                               // those of a debt or credit six.
                               QStringList fields{QString::number(r.id), r.date, r.amount.toPlain()};
                               if (isInvestment(kind))
                                   fields << r.profit.toPlain();
                               book.printRow(fields + QStringList{r.account, r.member, r.remark});
                           }
                       };
                   });
    addForEachKind(list,
                   {.words = {"delete-record"},
                    .arguments = {{.name = "RID", .help = "the record's ID"}},
                    .argumentRefusal = "delete-record needs a record ID",
                    .options = {options::book},
                    .help = "deletes a record and moves its money back"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       // This is the ID of a record, as printed by records or by the command that
                       // made it, not the ID of the debt, credit or investment.
                       const qint64 id = parseId(c.arguments().first());
                       return [=, &kind](Session &book) { OpenAmountRecords(book.dm(), kind).remove(id); };
                   });
    // Two rounds over three kinds give six commands. The flag picks the word, the help and the
    // method, so the two directions cannot drift apart in their options or checks.
    for (const bool increase : {true, false}) {
        addForEachKind(list,
                       {.words = {increase ? "increase" : "decrease"},
                        .arguments = {Id},
                        .argumentRefusal = "needs an ID",
                        .options = recordOptions("the amount of the change"),
                        .help = increase ? "raises the open amount; prints the change's ID"
                                         : "lowers the open amount; prints the change's ID"},
                       [increase](const OpenAmountKind &kind, const Call &c) -> BookStep {
                           // The ID is parsed outside the step, so a bad one is refused before the
                           // book is touched.
                           const qint64 id = parseId(c.arguments().first());
                           const Call call = c;
                           return [=, &kind](Session &book) {
                               OpenAmounts rows(book.dm(), kind);
                               // The row is read only to fill in an account or member that was not
                               // given. The amount is taken as typed, with no fallback to the open
                               // amount as in repay.
                               const RecordInput input =
                                   recordInput(call, rows.requireRow(id), call.value(QStringLiteral("amount")));
                               // The direction comes from the method called and not from the sign
                               // of the amount; both return the ID of the change, which is
                               // printed.
                               book.out() << (increase ? rows.increase(id, input) : rows.decrease(id, input)) << "\n";
                           };
                       });
    }
    addForEachKind(list,
                   {.words = {"changes"},
                    .arguments = {Id},
                    .argumentRefusal = "changes needs an ID",
                    .options = {options::book},
                    .help = "the row's amount changes in ID order: ID, date, signed amount, account, member, remark"},
                   [](const OpenAmountKind &kind, const Call &c) -> BookStep {
                       const qint64 id = parseId(c.arguments().first());
                       return [=, &kind](Session &book) {
                           OpenAmounts rows(book.dm(), kind);
                           // As in records, the row itself is not used; its existence is demanded
                           // first.
                           rows.requireRow(id);
                           QList<OpenAmounts::Change> changes = rows.changes(id);
                           // The order the help names is made here, whatever order changes()
                           // returns.
                           std::sort(changes.begin(), changes.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
                           for (const OpenAmounts::Change &ch : changes)
                               book.printRow({QString::number(ch.id), ch.date, ch.amount.toPlain(), ch.account, ch.member,
                                              ch.remark});
                       };
                   });
    const OpenAmountKind &credit = OpenAmountKind::credit();
    // Registered for credits alone, and without an amount option: it always concerns the whole
    // open amount.
    list.add({
        .words = {"credit", "writeoff"},
        .arguments = {Id},
        .argumentRefusal = "writeoff needs an ID",
        .options = {options::book},
        .help = "the open amount becomes 0; no money moves",
        .onBook =
            [&credit](const Call &c) -> BookStep {
                const qint64 id = parseId(c.arguments().first());
                // Nothing is printed on success, as with modify and the two delete commands.
                return [=, &credit](Session &book) { OpenAmountRecords(book.dm(), credit).writeOff(id); };
            },
    });
}

} // namespace orvalo::cli
