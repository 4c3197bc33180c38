// Imports of workbook sheets, of Alipay and WeChat Pay bills and of bank statements, and the bill's settings.
#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/SheetImport.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/WorkbookReader.h"

namespace orvalo::cli {

namespace {

// The direction a bill rule is for.
bool incomeKind(const Call &c)
{
    // Tested before the value is read, so that a missing option gets its own message and not the
    // one that lists the two words.
    if (!c.isSet(QStringLiteral("kind")))
        throw UsageError{QStringLiteral("--kind is required")};
    const QString value = c.value(QStringLiteral("kind"));
    // The comparison is exact, so "Income" is refused. Past this check the value is one of two
    // words, which is why the return needs a single comparison: false can only mean expense.
    if (value != QLatin1String("income") && value != QLatin1String("expense"))
        throw UsageError{QStringLiteral("--kind must be one of: income, expense")};
    return value == QLatin1String("income");
}

// Shared by bill rule and bill unrule, which both read it through incomeKind, so that the two
// commands accept the same words.
const Option RuleKind{.name = "kind", .value = "K", .help = "income or expense", .required = true};
const Argument Method{.name = "METHOD", .help = "the payment method as the bill writes it (e.g. 零钱)"};
const Argument Word{.name = "WORD", .help = "a word of the counterparty or the description"};

// A bill's or a statement's line status as the dry run prints it, in the order of their statuses.
const char *const StatusWords[] = {"booked", "skipped", "already there", "linked", "ambiguous"};

// "booked 2, already there 0, skipped 1", and what was linked or left to be asked when any was.
QString importCounts(int booked, int already, int skipped, int linked, int ambiguous)
{
    // The first three counts are printed even when they are 0; the other two appear only above 0.
    // With booked 2, already 0, skipped 1, linked 1 and ambiguous 0 the text is "booked 2, already
    // there 0, skipped 1, linked 1".
    QString text = QStringLiteral("booked %1, already there %2, skipped %3").arg(booked).arg(already).arg(skipped);
    if (linked > 0)
        text += QStringLiteral(", linked %1").arg(linked);
    if (ambiguous > 0)
        text += QStringLiteral(", ambiguous %1 (not booked)").arg(ambiguous);
    return text;
}

// Hands the whole work to SheetImport and turns its WorkbookError into a CommandError, carrying
// the message over unchanged.
void importSheet(Session &book, const ImportKind &kind, const QString &path)
{
    // Booked as it is read: the sheet is never held whole.
    SheetImport::Result result;
    try {
        result = SheetImport(book.dm(), kind).runFile(path);
    } catch (const WorkbookError &e) {
        throw CommandError{e.message};
    }
    // The count goes to out and the note about rows left behind to err, so a script that reads the
    // output gets the number alone.
    book.out() << result.count << "\n";
    // An endedAt of 0 means there is nothing to tell. Above 0 it is the row number put into the
    // message, which says that the data after that row was not imported.
    if (result.endedAt > 0)
        book.err() << QStringLiteral("第 %1 行之后的数据没有导入。").arg(result.endedAt) << "\n";
}

// Reads the file, has BillImport judge every line in a preview, then either prints that preview or
// books it. Both ways start from the same preview call, so the dry run shows the statuses that a
// booking would start from.
void importBill(Session &book, const QString &path, const QString &member, bool dryRun, bool acceptCount)
{
    Bill bill;
    // Only the reading is inside the try: a WorkbookError becomes a CommandError with the same
    // message. The bill is declared before it because the preview below still needs it.
    try {
        bill = BillReader::read(path);
    } catch (const WorkbookError &e) {
        throw CommandError{e.message};
    }
    BillImport import(book.dm());
    BillImport::Preview preview = import.preview(bill, member);
    // This branch must return before import.run, since it promises to write nothing. A count that
    // does not match is only a note on err here, while the booking below refuses it without
    // --accept-count.
    if (dryRun) {
        if (!preview.countWarning.isEmpty())
            book.err() << preview.countWarning << "\n";
        for (const BillLine &line : preview.lines) {
            // A line that will not be booked keeps its place in the table but prints an empty
            // category, account and member, so every row has the same nine fields and the reason
            // stays in the last one.
            const bool booked = line.status == BillLine::Book;
            // A transfer has two accounts in one field: from account A to destination B it prints
            // "A->B". It has no category, so that field stays empty even when the line will be
            // booked.
            const QString account = line.kind == BillMovement::Transfer ? line.account + QStringLiteral("->") + line.destination
                                                                         : line.account;
            const bool categorised = booked && line.kind != BillMovement::Transfer;
            // The status is used directly as an index into StatusWords. A new status needs its
            // word at the same position there, or rows get the wrong word or the read runs past
            // the five entries.
            book.printRow({QLatin1String(StatusWords[line.status]), line.trade.date, line.trade.direction,
                           line.amount.toPlain(), categorised ? line.category : QString(), booked ? account : QString(),
                           booked ? line.member : QString(), line.remark, line.reason});
        }
        return;
    }
    // The refusal comes before anything is run, so a bill with a count warning leaves the book as
    // it was unless the user accepted the count. The added line tells the user to repeat the
    // command with --accept-count.
    if (!preview.countWarning.isEmpty() && !acceptCount)
        throw CommandError{preview.countWarning + QStringLiteral("\n（确认无误后加 --accept-count 导入）")};
    // Set whether there was no warning or the user accepted it, as both cases reach this line. The
    // assignment is why preview is not const here, unlike the one in importStatement.
    preview.countAccepted = true;
    const BillImport::Result result = import.run(preview);
    // Lines already there are found in two places, by the preview and by the run, and are added
    // up: 3 in the preview and 1 in the run print as "already there 4". Skipped and ambiguous
    // lines are counted from the preview alone, linked ones from the run alone. All five arguments
    // are ints, so a swapped pair would compile and print wrong counts.
    book.out() << importCounts(result.booked, result.already + preview.count(BillLine::AlreadyThere),
                               preview.count(BillLine::Skip), result.linked, preview.count(BillLine::Ask))
               << "\n";
}

// The options of import statement, copied out of the Call so that the step can carry them by value
// and does not depend on the Call when it runs.
struct StatementRun
{
    // The command checks that account and member are not blank before it fills them in; layout is
    // passed on to the reader as it came.
    QString path, account, member, layout;
    bool dryRun;
};

// Works like importBill, with two differences: the layouts are needed to read the file, and there
// is no stated count to accept.
void importStatement(Session &book, const StatementRun &r)
{
    BankStatement statement;
    try {
        // The layouts are fetched through the open book, so a statement cannot be read before the
        // session exists. The lookup is inside the try as well, so a WorkbookError from it would
        // also end as a CommandError.
        statement = StatementReader::read(r.path, StatementMaps(book.dm()).layouts(), r.layout);
    } catch (const WorkbookError &e) {
        throw CommandError{e.message};
    }
    StatementImport import(book.dm());
    const StatementImport::Preview preview = import.preview(statement, r.account, r.member);
    if (r.dryRun) {
        // Each row has eight fields. The category is printed only for a line to be booked, and
        // both balances are optional: one that is absent prints as an empty field, so the reason
        // stays in the eighth.
        for (const StatementEntry &e : preview.lines)
            book.printRow({QLatin1String(StatusWords[e.status]), e.line.date, e.line.amount.toPlain(),
                           e.status == StatementEntry::Book ? e.category : QString(), e.remark,
                           e.line.balance ? e.line.balance->toPlain() : QString(),
                           e.bookBalance ? e.bookBalance->toPlain() : QString(), e.reason});
        return;
    }
    const StatementImport::Result result = import.run(preview);
    // The name of the layout used comes first, so the user can see which one was taken when
    // --layout was not given. The counts are put together as in importBill.
    book.out() << preview.layout << ": "
               << importCounts(result.booked, result.already + preview.count(StatementEntry::AlreadyThere),
                               preview.count(StatementEntry::Skip), result.linked, preview.count(StatementEntry::Ask))
               << "\n";
}

} // namespace

// Every command here works in two stages. onBook takes the Call apart and throws UsageError for
// bad input; the step it returns does the work later on an open Session. Checks that need no book
// belong in the first stage, so that bad usage is refused before the step runs.
void addImportCommands(CommandList &list)
{
    using namespace options;
    // KIND names a sheet kind, looked up with ImportKind::byWord. Bills and statements are
    // separate commands below, with options of their own.
    list.add({
        .words = {"import"},
        .arguments = {{.name = "KIND", .help = "income, expense, transfer, debt, credit or invest"},
                      {.name = "FILE", .help = "an .xlsx or .xls file (told apart by content)"}},
        .argumentRefusal = "import needs a KIND and a FILE",
        .options = {book},
        .help = "books the rows of the sheet Sheet1 as the import window does: every row checked first, then all "
                "booked in one transaction; prints how many, or the first bad row (sheet row, heading, value) with "
                "exit 1; when rows follow the blank row that ended the data, stderr says so",
        .onBook =
            [](const Call &c) -> BookStep {
                const QStringList p = c.arguments();
                // Null stands for a word that names no kind. It has to be refused here, because
                // the step dereferences the pointer without another check.
                const ImportKind *kind = ImportKind::byWord(p[0]);
                if (!kind)
                    throw UsageError{QStringLiteral("unknown import kind: ") + p[0]};
                // The path is copied, as p ends with this call. The kind is kept as a pointer, so
                // the ImportKind it points to must still exist when the step runs.
                return [kind, path = p[1]](Session &book) { importSheet(book, *kind, path); };
            },
    });
    list.add({
        .words = {"import", "bill"},
        .arguments = {{.name = "FILE", .help = "an Alipay bill (CSV) or a WeChat Pay bill (CSV or .xlsx)"}},
        .argumentRefusal = "import bill needs a FILE",
        .options = {book, required(withHelp(member, "the family member the trades are booked for")),
                    {.name = "dry-run", .help = "write nothing; print the preview instead"},
                    {.name = "accept-count", .help = "book a bill whose stated count differs from its rows (edited)"}},
        .help = "books an Alipay (支付宝) or WeChat Pay (微信支付) bill, the kind told by its heading row, each movement "
                "once per book, all in one transaction: 支出 as expense, 收入 as income, wallet and card movements as "
                "transfers, fees as expenses, refunds against their trade; closed, failed and unfinished trades are "
                "skipped; a line a bank statement booked already is linked to it, one of several possible is counted "
                "ambiguous and not booked; a bill that is cut or malformed is refused whole, naming the line, and one "
                "whose count differs from its summary unless --accept-count; prints \"booked N, already there M, "
                "skipped K\" (and \", linked L\", \", ambiguous A (not booked)\" when any); --dry-run prints the "
                "preview: status (booked, skipped, already there, linked, ambiguous), date, direction, amount, "
                "category, account (a transfer's source->destination), member, remark, reason",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString path = c.arguments().first();
                // Inside the lambda this local string hides the Option called member that the
                // using directive brings in. The same holds for account and category in the
                // commands below.
                const QString member = c.value(QStringLiteral("member"));
                // A value of spaces alone counts as missing. Trimming serves the test only; the
                // text is passed on as it was typed.
                if (member.trimmed().isEmpty())
                    throw UsageError{QStringLiteral("--member is required")};
                const bool dryRun = c.isSet(QStringLiteral("dry-run"));
                const bool acceptCount = c.isSet(QStringLiteral("accept-count"));
                // Copies everything: c is a reference to the caller's Call, and the step must not
                // rely on it after onBook has returned.
                return [=](Session &book) { importBill(book, path, member, dryRun, acceptCount); };
            },
    });
    list.add({
        .words = {"import", "statement"},
        .arguments = {{.name = "FILE", .help = "a bank statement: CSV or tab-separated text (GBK, UTF-8, UTF-16), .xls or .xlsx"}},
        .argumentRefusal = "import statement needs a FILE",
        .options = {book, required(withHelp(account, "the account the statement is of")),
                    required(withHelp(member, "the family member the lines are booked for")),
                    {.name = "layout", .value = "NAME", .help = "a built-in layout or a saved column map; else the one whose headings the file holds"},
                    {.name = "dry-run", .help = "write nothing; print the preview instead"}},
        .help = "books a bank statement on account A, each line once (by the account, date, amount, counterparty, "
                "running balance and rank among identical lines), a line naming a wallet that a bill booked already "
                "linked to it; prints \"LAYOUT: booked N, already there M, skipped K\" as import bill does; "
                "--dry-run prints status, date, amount, category, remark, the statement's balance, the book's balance "
                "at the end of that day, reason",
        .onBook =
            [](const Call &c) -> BookStep {
                // The names are tried in order, so when both options are missing the message names
                // --account. As for bills, a value of spaces alone counts as missing.
                for (const char *needed : {"account", "member"})
                    if (c.value(QLatin1String(needed)).trimmed().isEmpty())
                        throw UsageError{QStringLiteral("--%1 is required").arg(QLatin1String(needed))};
                // Designated initialisers must follow the order in which StatementRun declares its
                // members; reordering the struct means reordering this list too.
                const StatementRun run{.path = c.arguments().first(),
                                       .account = c.value(QStringLiteral("account")),
                                       .member = c.value(QStringLiteral("member")),
                                       .layout = c.value(QStringLiteral("layout")),
                                       .dryRun = c.isSet(QStringLiteral("dry-run"))};
                return [run](Session &book) { importStatement(book, run); };
            },
    });
    list.add({
        .words = {"bill", "map"},
        .arguments = {Method},
        .argumentRefusal = "bill map needs a METHOD",
        .options = {book, required(account), member},
        .help = "trades paid with METHOD (or a method containing it) go to account A and member M; an unmapped one "
                "goes to the book's default account, else to 支付宝 or 微信钱包",
        .onBook =
            [](const Call &c) -> BookStep {
                // The account and member go on as given, with no check for blank text here. Of the
                // two, only account is declared as required.
                const QString method = c.arguments().first();
                const QString account = c.value(QStringLiteral("account"));
                const QString member = c.value(QStringLiteral("member"));
                // The braces fill the setting by position: method, account, member.
                return [=](Session &book) { BillSettings(book.dm()).setAccount({method, account, member}); };
            },
    });
    list.add({
        .words = {"bill", "unmap"},
        .arguments = {Method},
        .argumentRefusal = "bill unmap needs a METHOD",
        .options = {book},
        .help = "removes a payment method's account",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString method = c.arguments().first();
                return [=](Session &book) { BillSettings(book.dm()).removeAccount(method); };
            },
    });
    list.add({
        .words = {"bill", "maps"},
        .argumentRefusal = "bill maps takes no arguments",
        .options = {book},
        .help = "the payment methods' accounts: method, account, member",
        .onBook =
            [](const Call &c) -> BookStep {
                // Called for its effect alone, as the command has no arguments to read.
                c.arguments();
                return [](Session &book) {
                    // One row for each mapping, in the order accounts() gives them; with no
                    // mappings nothing is printed.
                    for (const auto &m : BillSettings(book.dm()).accounts())
                        book.printRow({m.method, m.account, m.member});
                };
            },
    });
    list.add({
        .words = {"bill", "rule"},
        .arguments = {Word},
        .argumentRefusal = "bill rule needs a WORD",
        .options = {book, RuleKind, required(category)},
        .help = "trades whose counterparty or description contains WORD get category C (the longest word found wins; "
                "else what the book gave that counterparty most often before, as a proposal; else the bill's own "
                "category, else the book's default, else 其他收入 or 其他支出); statements use the same rules",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString word = c.arguments().first();
                // Throws for a missing or unknown --kind before a step exists, so no rule is
                // touched by a call that leaves the direction open.
                const bool income = incomeKind(c);
                const QString category = c.value(QStringLiteral("category"));
                // Filled by position: word, direction, category. The direction is a bool, true for
                // income.
                return [=](Session &book) { BillSettings(book.dm()).setRule({word, income, category}); };
            },
    });
    list.add({
        .words = {"bill", "unrule"},
        .arguments = {Word},
        .argumentRefusal = "bill unrule needs a WORD",
        .options = {book, RuleKind},
        .help = "removes a rule",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString word = c.arguments().first();
                const bool income = incomeKind(c);
                // A rule is removed by word and direction together, so the word alone would not be
                // enough to name it.
                return [=](Session &book) { BillSettings(book.dm()).removeRule(word, income); };
            },
    });
    list.add({
        .words = {"bill", "rules"},
        .argumentRefusal = "bill rules takes no arguments",
        .options = {book},
        .help = "the rules: word, income or expense, category",
        .onBook =
            [](const Call &c) -> BookStep {
                c.arguments();
                return [](Session &book) {
                    // The bool is turned back into the words that incomeKind accepts, so a printed
                    // direction can be given to --kind as it stands.
                    for (const auto &r : BillSettings(book.dm()).rules())
                        book.printRow({r.word, r.income ? QStringLiteral("income") : QStringLiteral("expense"), r.category});
                };
            },
    });
}

} // namespace orvalo::cli
