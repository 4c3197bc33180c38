// A query window's list as its workbook or its printed report.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "core/NewFile.h"
#include "reports/paint/ReportPainter.h"
#include "reports/logic/ListRequest.h"

namespace orvalo::cli {

namespace {

// The conditions of export or print and the file to write, which must not exist yet; the step
// builds the list once the book is open.
using ListStep = std::function<void(Session &, const ListRequest &, const QString &out)>;

// Does the part that export and print share. Everything that can be judged without the book is
// checked here; the returned step then builds the ListRequest and hands it to the caller's own
// step.
BookStep listRequest(const Call &c, const ListStep &then)
{
    const QString kind = c.arguments().first();
    const QString out = c.value(QStringLiteral("out"));
    // An empty text is refused like a missing option, so --out "" does not get through.
    if (out.isEmpty())
        throw UsageError{QStringLiteral("--out is required")};
    ListRequest::Options options;
    // The two flags differ exactly when one option is given without the other. Both or neither
    // pass, and with neither the dates keep their default.
    if (c.isSet(QStringLiteral("from")) != c.isSet(QStringLiteral("to")))
        throw UsageError{QStringLiteral("--from and --to go together")};
    // Parsing refuses days that do not exist, such as 2023-02-30. The order of the two dates is
    // not compared here.
    if (c.isSet(QStringLiteral("from")))
        options.dates = {parseDate(c.value(QStringLiteral("from"))).toString(QStringLiteral("yyyy-MM-dd")),
                         parseDate(c.value(QStringLiteral("to"))).toString(QStringLiteral("yyyy-MM-dd"))};
    // The option names serve as the keys of the conditions too. Only options that were given are
    // entered, so one left out is no condition at all rather than an empty one. The "kind" here is
    // the --kind option, not the KIND argument.
    for (const char *name : {"account", "member", "remark", "type", "category", "counterparty", "kind"})
        if (c.isSet(QLatin1String(name)))
            options.conditions.insert(QLatin1String(name), c.value(QLatin1String(name)));
    options.sortItem = c.value(QStringLiteral("sort"));
    options.descending = c.isSet(QStringLiteral("desc"));
    if (!ListRequest::kinds().contains(kind))
        throw UsageError{QStringLiteral("unknown KIND: ") + kind};
    // An empty refusal means that the file may be written. Asking now spares the user the building
    // of a list that could not be saved.
    if (const QString refusal = NewFile::refusal(out); !refusal.isEmpty())
        throw CommandError{refusal + QStringLiteral(": ") + out};
    return [=](Session &book) {
        // Called on the spot, so that request can be const and yet be built inside a try. The
        // caller's step runs outside it: an invalid_argument thrown there is not reported as bad
        // usage.
        const auto request = [&] {
            try {
                // The captured options are const inside the step, so a copy is made to hand over.
                return ListRequest(book.dm(), kind, ListRequest::Options(options));
            } catch (const std::invalid_argument &e) {
                throw UsageError{QString::fromUtf8(e.what())};
            }
        }();
        then(book, request, out);
    };
}

// Both commands offer the same options; only the file name shown for --out differs.
QList<Option> listOptions(const QString &file)
{
    using namespace options;
    return {book,
            from,
            to,
            account,
            member,
            {.name = "remark", .value = "TEXT", .help = "text the remark contains"},
            {.name = "type", .value = "T", .help = "the log's type (log)"},
            withHelp(category, "the category (income, expense, invest, returns)"),
            withHelp(counterparty, "the creditor or debtor (debt, credit, repayments, collections)"),
            {.name = "kind", .value = "K", .help = "the account kind (accounts)"},
            {.name = "sort", .value = "ITEM", .help = "the window's sort item, in its own words (e.g. 金额)"},
            {.name = "desc", .help = "descending (not for log or transfer)"},
            {.name = "out", .value = file, .help = "the file to write; it must not exist yet", .required = true}};
}

} // namespace

// The two commands differ in what their step does with the finished request: export saves its
// workbook, print paints its report.
void addListCommands(CommandList &list)
{
    list.add({
        .words = {"export"},
        .arguments = {{.name = "KIND",
                       .help = "log, income, expense, transfer, debt, credit, invest, repayments, collections, "
                               "returns or accounts"}},
        .argumentRefusal = "export needs one KIND",
        .options = listOptions(QStringLiteral("FILE.xlsx")),
        .help = "a query window's list as its workbook, under the window's conditions; a condition the window does "
                "not have is bad usage; without --from and --to no date condition, and the title names a month back "
                "to today; prints FILE",
        .onBook =
            [](const Call &c) {
                return listRequest(c, [](Session &book, const ListRequest &request, const QString &out) {
                    book.writeWorkbook(request.workbook(book.today()), out);
                });
            },
    });
    list.add({
        .words = {"print"},
        .arguments = {{.name = "KIND", .help = "log, income, expense, transfer, debt, credit or invest"}},
        .argumentRefusal = "print needs one KIND",
        .options = listOptions(QStringLiteral("FILE.pdf")),
        .help = "the window's printed list as a PDF file, with the conditions of export (no display needed); prints "
                "FILE",
        .onBook =
            [](const Call &c) {
                return listRequest(c, [](Session &book, const ListRequest &request, const QString &out) {
                    // Whether a list can be printed is asked of the built request, so this bad
                    // usage shows up only once the book is open, but still before a file is
                    // written.
                    if (!request.printable())
                        throw UsageError{request.window() + QStringLiteral(" has no print")};
                    // Building the report and writing the PDF share this try, so a runtime_error
                    // from either one is reported as "cannot write" with the path.
                    try {
                        ReportPainter::writePdf(request.report(book.now(), QString::fromUtf8(build::WebSite)), out);
                    } catch (const std::runtime_error &e) {
                        throw CommandError{QStringLiteral("cannot write ") + out + QStringLiteral(": ")
                                           + QString::fromUtf8(e.what())};
                    }
                    // Comes after the try, so the path is printed only when the file was written.
                    book.out() << out << "\n";
                });
            },
    });
}

} // namespace orvalo::cli
