// Imports of workbook sheets and of Alipay and WeChat Pay bills, and the bill's settings.
#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookReader.h"

namespace orvalo::cli {

namespace {

// The direction a bill rule is for.
bool incomeKind(const Call &c)
{
    if (!c.isSet(QStringLiteral("kind")))
        throw UsageError{QStringLiteral("--kind is required")};
    const QString value = c.value(QStringLiteral("kind"));
    if (value != QLatin1String("income") && value != QLatin1String("expense"))
        throw UsageError{QStringLiteral("--kind must be one of: income, expense")};
    return value == QLatin1String("income");
}

const Option RuleKind{.name = "kind", .value = "K", .help = "income or expense", .required = true};
const Argument Method{.name = "METHOD", .help = "the payment method as the bill writes it (e.g. 零钱)"};
const Argument Word{.name = "WORD", .help = "a word of the counterparty or the description"};

void importSheet(Session &book, const ImportKind &kind, const QString &path)
{
    // Booked as it is read: the sheet is never held whole.
    SheetImport::Result result;
    try {
        result = SheetImport(book.dm(), kind).runFile(path);
    } catch (const WorkbookError &e) {
        throw CommandError{e.message};
    }
    book.out() << result.count << "\n";
    if (result.endedAt > 0)
        book.err() << QStringLiteral("第 %1 行之后的数据没有导入。").arg(result.endedAt) << "\n";
}

void importBill(Session &book, const QString &path, const QString &member, bool dryRun)
{
    Bill bill;
    try {
        bill = BillReader::read(path);
    } catch (const WorkbookError &e) {
        throw CommandError{e.message};
    }
    BillImport import(book.dm());
    const BillImport::Preview preview = import.preview(bill, member);
    if (dryRun) {
        for (const BillLine &line : preview.lines) {
            const bool booked = line.status == BillLine::Book;
            static const char *const words[] = {"booked", "skipped", "already there"};
            book.printRow({QLatin1String(words[line.status]), line.trade.date, line.trade.direction, line.amount.toPlain(),
                           booked ? line.category : QString(), booked ? line.account : QString(),
                           booked ? line.member : QString(), line.remark, line.reason});
        }
        return;
    }
    const BillImport::Result result = import.run(preview);
    book.out() << QStringLiteral("booked %1, already there %2, skipped %3")
                      .arg(result.booked)
                      .arg(result.already + preview.count(BillLine::AlreadyThere))
                      .arg(preview.count(BillLine::Skip))
               << "\n";
}

} // namespace

void addImportCommands(CommandList &list)
{
    using namespace options;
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
                const ImportKind *kind = ImportKind::byWord(p[0]);
                if (!kind)
                    throw UsageError{QStringLiteral("unknown import kind: ") + p[0]};
                return [kind, path = p[1]](Session &book) { importSheet(book, *kind, path); };
            },
    });
    list.add({
        .words = {"import", "bill"},
        .arguments = {{.name = "FILE", .help = "an Alipay bill (CSV) or a WeChat Pay bill (CSV or .xlsx)"}},
        .argumentRefusal = "import bill needs a FILE",
        .options = {book, required(withHelp(member, "the family member the trades are booked for")),
                    {.name = "dry-run", .help = "write nothing; print the preview instead"}},
        .help = "books an Alipay (支付宝) or WeChat Pay (微信支付) bill, the kind told by its heading row: 支出 as "
                "expense, 收入 as income; closed, failed, unfinished, refunded and 不计收支 trades are skipped; each "
                "trade is booked once per book, all in one transaction; a bill that is cut, malformed or whose count "
                "differs from its summary is refused whole, naming the line; prints \"booked N, already there M, "
                "skipped K\"; --dry-run prints the preview: status (booked, skipped, already there), date, direction, "
                "amount, category, account, member, remark, reason",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString path = c.arguments().first();
                const QString member = c.value(QStringLiteral("member"));
                if (member.trimmed().isEmpty())
                    throw UsageError{QStringLiteral("--member is required")};
                const bool dryRun = c.isSet(QStringLiteral("dry-run"));
                return [=](Session &book) { importBill(book, path, member, dryRun); };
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
                const QString method = c.arguments().first();
                const QString account = c.value(QStringLiteral("account"));
                const QString member = c.value(QStringLiteral("member"));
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
                c.arguments();
                return [](Session &book) {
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
                "else the bill's own category, else the book's default, else 其他收入 or 其他支出)",
        .onBook =
            [](const Call &c) -> BookStep {
                const QString word = c.arguments().first();
                const bool income = incomeKind(c);
                const QString category = c.value(QStringLiteral("category"));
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
                    for (const auto &r : BillSettings(book.dm()).rules())
                        book.printRow({r.word, r.income ? QStringLiteral("income") : QStringLiteral("expense"), r.category});
                };
            },
    });
}

} // namespace orvalo::cli
