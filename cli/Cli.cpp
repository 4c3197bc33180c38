#include "cli/Cli.h"

#include "BuildSettings.h"
#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/Dashboard.h"
#include "core/LedgerCheck.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "core/PasswordHash.h"
#include "core/ValidationError.h"
#include "core/DbError.h"
#include "core/LunarCalendar.h"
#include "core/NewFile.h"
#include "core/ProgramFolder.h"
#include "core/QuickCode.h"
#include "core/TfrmDM.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "plans/logic/Plans.h"
#include "reports/ReportPainter.h"
#include "reports/logic/AnalysisKind.h"
#include "reports/logic/CrossTabReport.h"
#include "reports/logic/ListRequest.h"
#include "reports/logic/PeriodReport.h"
#include "reports/logic/Statistics.h"
#include "reports/logic/StatisticsResults.h"
#include "reports/logic/StatisticsWorkbooks.h"
#include "reports/logic/WorkbookWriter.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillSettings.h"
#include "import/logic/StatementImport.h"
#include "import/logic/StatementMaps.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookReader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

namespace orvalo {

namespace {

constexpr int Ok = 0;
constexpr int Failed = 1;
constexpr int BadUsage = 2;

struct UsageError
{
    QString message;
};

struct CommandError
{
    QString message;
};

const char *const Usage =
    "usage: orvalo-cli [--home DIR] COMMAND ...\n"
    "commands:\n"
    "  init                      create Data/db.hbq when there is none\n"
    "  quickcode NAME...         the quick code of each name\n"
    "  lunar YYYY-MM-DD...       the lunar date text of each day\n"
    "  dateline YYYY-MM-DD       the status-bar date line of a day\n"
    "  dashboard [--book NAME]   the dashboard figures and the income/expense status\n"
    "  book create NAME [--no-defaults]   a new book (password from ORVALO_PASSWORD)\n"
    "  book list                 the books, one per line\n"
    "  backup DIR                an encrypted copy of the database as DIR/yyyy-mm-dd.hbq\n"
    "  restore FILE [--repair]   replace the database with a checked backup; prints the kept copy\n"
    "                            (--repair: balances and kept totals rebuilt first, each change printed)\n"
    "  entry add income|expense|transfer --book B [--date D] --amount X --account A\n"
    "            [--to-account T] [--category C] --member M [--remark R]   prints the new ID\n"
    "  entry modify KIND ID --book B ...   the same options as add\n"
    "  entry delete KIND ID --book B\n"
    "  entry list KIND --book B  the postings, tab-separated, in ID order\n"
    "  debt|credit|invest add --book B [--date D] --amount X --account A --member M\n"
    "            (--counterparty P | --category C) [--remark R]             prints the new ID\n"
    "  debt|credit|invest modify ID --book B ...   the same options as add\n"
    "  debt|credit|invest delete ID --book B\n"
    "  debt|credit|invest list --book B   ID, date, counterparty or category, open amount,\n"
    "            account, member, repaid/collected total or profit total, remark\n"
    "  debt repay ID | credit collect ID --book B [--amount X] [--account A] [--member M]\n"
    "            [--date D] [--remark R]   the amount defaults to the whole open amount\n"
    "  invest return ID --book B --principal P --profit S [--account A] [--member M] [--date D]\n"
    "            [--remark R]\n"
    "  debt|credit|invest records ID --book B   ID, date, amount (principal, profit), account,\n"
    "            member, remark\n"
    "  debt|credit|invest delete-record RID --book B\n"
    "  debt|credit|invest increase|decrease ID --book B --amount X [--account A] [--member M]\n"
    "            [--date D] [--remark R]\n"
    "  debt|credit|invest changes ID --book B   ID, date, signed amount, account, member, remark\n"
    "  credit writeoff ID --book B\n"
    "  plan add KIND --book B (--category C | --counterparty P) --amount X --account A\n"
    "            --member M [--remark R] --from D --to D --rule RULE   prints how many rows it wrote;\n"
    "            RULE: daily | every-days --every N | monthly --day D | yearly --month M --day D |\n"
    "            every-months --every N --day D\n"
    "  plan list --book B --kind KIND [--from D --to D] [--category C | --counterparty P]\n"
    "            [--account A] [--member M] [--remark TEXT]   the plans not executed: ID, kind,\n"
    "            date, name, amount, account, member, remark\n"
    "  plan execute --book B --kind KIND [the conditions of plan list]   executes the listed plans\n"
    "            dated up to today; prints how many were executed and how many skipped\n"
    "  plan due --book B         the plans not executed dated up to today, columns as plan list\n"
    "  plan execute-due --book B executes them\n"
    "  (plan kinds: income, expense, invest, debt, credit)\n"
    "  log --book B              the fund-flow log, tab-separated, in ID order\n"
    "  export KIND --book B [conditions] --out FILE.xlsx   a window's list as its workbook; KIND is\n"
    "            log, income, expense, transfer, debt, credit, invest, repayments, collections,\n"
    "            returns or accounts\n"
    "  print KIND --book B [conditions] --out FILE.pdf   a window's printed list; KIND is log, income,\n"
    "            expense, transfer, debt, credit or invest\n"
    "            conditions: --from D --to D, --account A, --member M, --remark TEXT, --type T (log),\n"
    "            --category C (income, expense, invest, returns), --counterparty P (debt, credit,\n"
    "            repayments, collections), --kind K (accounts), --sort ITEM (the window's item text),\n"
    "            --desc (not for log or transfer)\n"
    "  report stats|debts|monthly|yearly|crosstab|analysis --book B   a report's rows after a header\n"
    "            line; --from D --to D, --account A, --member M, --category C (analysis), --group ITEM\n"
    "            (stats, analysis), --sort ITEM (stats), --side income|expense (stats) or debt|credit\n"
    "            (debts), --table income|expense --by category|account|member (crosstab),\n"
    "            --kind income|expense (analysis); ITEM is the window's item text\n"
    "  report KIND ... --out FILE.xlsx   the window's workbook instead of the rows (stats and debts\n"
    "            hold both sides: no --side); the title names --from and --to, or a month back\n"
    "            from today and today\n"
    "  check --book B            file check, every account whose balance differs from its log, and\n"
    "            every debt, credit or investment whose kept total differs from its records, and every\n"
    "            running aggregate row (count and sum) that differs from a plain scan of the postings,\n"
    "            and every posting without a log row\n"
    "  import income|expense|transfer|debt|credit|invest FILE --book B   books the rows of the\n"
    "            sheet Sheet1 of an .xlsx or .xls file, all or none; prints how many\n"
    "  import bill FILE --book B --member M [--dry-run] [--accept-count]   books an Alipay or\n"
    "            WeChat Pay bill (CSV or .xlsx), each movement once (transfers, refunds, fees);\n"
    "            --accept-count books a bill whose stated count differs from its rows (edited);\n"
    "            --dry-run prints the preview instead: status (booked, skipped, already there,\n"
    "            linked, ambiguous), date, direction, amount, category, account, member, remark, reason\n"
    "  import statement FILE --book B --account A --member M [--layout NAME] [--dry-run]\n"
    "            books a bank statement (CSV, .xls, .xlsx) on the account, each line once, a line a\n"
    "            bill booked linked to it; --dry-run prints status, date, amount, category, remark,\n"
    "            the statement's balance, the book's balance at the end of that day, reason\n"
    "  bill map METHOD --book B --account A [--member M] | bill unmap METHOD --book B | bill maps\n"
    "            --book B   the account (and member) a payment method books to\n"
    "  bill rule WORD --book B --kind income|expense --category C | bill unrule WORD --book B\n"
    "            --kind K | bill rules --book B   the category a counterparty or description word gives\n"
    "A value that begins with -- is given as --option=VALUE. Tab-separated fields escape\n"
    "tab, newline, carriage return and backslash as \\t, \\n, \\r and \\\\.\n"
    "A command that opens a book reads its password from ORVALO_PASSWORD.\n";

// One command line parsed by QCommandLineParser: options that take a value, flags, and positional
// arguments. An option's value that looks like an option must be written --option=VALUE, and an
// option may be given once: both would otherwise be misread silently.
class CommandLine
{
public:
    CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flags = {},
                bool stopAtFirstPositional = false)
    {
        for (int i = 0; i < args.size(); ++i) {
            const QString &arg = args.at(i);
            if (arg == QLatin1String("--") || (stopAtFirstPositional && !arg.startsWith(QLatin1Char('-'))))
                break;
            if (arg.startsWith(QLatin1String("--")) && !arg.contains(QLatin1Char('='))
                && valueOptions.contains(arg.mid(2)) && i + 1 < args.size()
                && args.at(i + 1).startsWith(QLatin1String("--")))
                throw UsageError{arg + QStringLiteral(" has a value that begins with --: write ") + arg
                                 + QStringLiteral("=VALUE")};
        }
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        if (stopAtFirstPositional)
            m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        for (const QString &name : valueOptions)
            m_parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
        for (const QString &name : flags)
            m_parser.addOption(QCommandLineOption(name));
        if (!m_parser.parse(QStringList{QStringLiteral("orvalo-cli")} + args))
            throw UsageError{m_parser.errorText()};
        for (const QString &name : valueOptions)
            if (m_parser.values(name).size() > 1)
                throw UsageError{QStringLiteral("--") + name + QStringLiteral(" is given more than once")};
    }

    QString value(const QString &name) const { return m_parser.value(name); }
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }

    // The positional arguments, exactly count of them.
    QStringList positional(int count, const QString &what) const
    {
        const QStringList p = positional();
        if (p.size() != count)
            throw UsageError{what};
        return p;
    }

private:
    QCommandLineParser m_parser;
};

QDate parseDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{QStringLiteral("not a date (YYYY-MM-DD): ") + text};
    return date;
}

// A field of a tab-separated row: tabs, line breaks and backslashes cannot break the row.
QString escaped(QString field)
{
    field.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    field.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    field.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    field.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return field;
}

const QStringList BookOption = {QStringLiteral("book")};
const QStringList OpenAmountOptions = {QStringLiteral("book"),    QStringLiteral("date"),     QStringLiteral("amount"),
                                       QStringLiteral("account"), QStringLiteral("member"),   QStringLiteral("remark"),
                                       QStringLiteral("counterparty"), QStringLiteral("category")};
// Repayments, collections and amount changes take an amount; returns a principal and a profit.
const QStringList RecordOptions = {QStringLiteral("book"),    QStringLiteral("date"),   QStringLiteral("amount"),
                                   QStringLiteral("account"), QStringLiteral("member"), QStringLiteral("remark")};
const QStringList ReturnOptions = {QStringLiteral("book"),    QStringLiteral("date"),   QStringLiteral("principal"),
                                   QStringLiteral("profit"),  QStringLiteral("account"), QStringLiteral("member"),
                                   QStringLiteral("remark")};
const QStringList ListOptions = {QStringLiteral("book"),    QStringLiteral("from"),         QStringLiteral("to"),
                                 QStringLiteral("account"), QStringLiteral("member"),       QStringLiteral("remark"),
                                 QStringLiteral("type"),    QStringLiteral("category"),     QStringLiteral("counterparty"),
                                 QStringLiteral("kind"),    QStringLiteral("sort"),         QStringLiteral("out")};
const QStringList EntryOptions = {QStringLiteral("book"), QStringLiteral("date"), QStringLiteral("amount"),
                                  QStringLiteral("account"), QStringLiteral("to-account"), QStringLiteral("category"),
                                  QStringLiteral("member"), QStringLiteral("remark")};
const QStringList ReportOptions = {QStringLiteral("book"),  QStringLiteral("from"),   QStringLiteral("to"),
                                   QStringLiteral("account"), QStringLiteral("member"), QStringLiteral("category"),
                                   QStringLiteral("group"), QStringLiteral("sort"),   QStringLiteral("side"),
                                   QStringLiteral("table"), QStringLiteral("by"),     QStringLiteral("kind"),
                                   QStringLiteral("out")};
const QStringList PlanAddOptions = {QStringLiteral("book"),   QStringLiteral("category"), QStringLiteral("counterparty"),
                                    QStringLiteral("amount"), QStringLiteral("account"),  QStringLiteral("member"),
                                    QStringLiteral("remark"), QStringLiteral("from"),     QStringLiteral("to"),
                                    QStringLiteral("rule"),   QStringLiteral("every"),    QStringLiteral("month"),
                                    QStringLiteral("day")};
const QStringList PlanListOptions = {QStringLiteral("book"),    QStringLiteral("kind"),   QStringLiteral("from"),
                                     QStringLiteral("to"),      QStringLiteral("category"), QStringLiteral("counterparty"),
                                     QStringLiteral("account"), QStringLiteral("member"), QStringLiteral("remark")};

class Cli
{
public:
    Cli(const ProgramFolder &folder, QTextStream &out, QTextStream &err) : m_folder(folder), m_out(out), m_err(err)
    {
        m_values.TodayText = RunTimeValues::dateText(QDate::currentDate());
    }

    using Handler = void (Cli::*)(const QStringList &);

    // Runs the subcommand named by the first one or two words.
    void run(const QStringList &words)
    {
        static const struct
        {
            const char *group;
            const char *name;
            Handler handler;
        } commands[] = {
            {nullptr, "init", &Cli::init},
            {nullptr, "quickcode", &Cli::quickcode},
            {nullptr, "lunar", &Cli::lunar},
            {nullptr, "dateline", &Cli::dateline},
            {nullptr, "dashboard", &Cli::dashboard},
            {"book", "create", &Cli::bookCreate},
            {"book", "list", &Cli::bookList},
            {nullptr, "backup", &Cli::backup},
            {nullptr, "restore", &Cli::restore},
            {"entry", "add", &Cli::entryAdd},
            {"entry", "modify", &Cli::entryModify},
            {"entry", "delete", &Cli::entryDelete},
            {"entry", "list", &Cli::entryList},
            {"plan", "add", &Cli::planAdd},
            {"plan", "list", &Cli::planList},
            {"plan", "execute", &Cli::planExecute},
            {"plan", "due", &Cli::planDue},
            {"plan", "execute-due", &Cli::planExecuteDue},
            {nullptr, "log", &Cli::log},
            {nullptr, "check", &Cli::check},
            {nullptr, "export", &Cli::exportList},
            {nullptr, "print", &Cli::printList},
            {nullptr, "import", &Cli::importSheet},
            {"bill", "map", &Cli::billMap},
            {"bill", "unmap", &Cli::billUnmap},
            {"bill", "maps", &Cli::billMaps},
            {"bill", "rule", &Cli::billRule},
            {"bill", "unrule", &Cli::billUnrule},
            {"bill", "rules", &Cli::billRules},
            {"report", "stats", &Cli::reportStats},
            {"report", "debts", &Cli::reportDebts},
            {"report", "monthly", &Cli::reportMonthly},
            {"report", "yearly", &Cli::reportYearly},
            {"report", "crosstab", &Cli::reportCrossTab},
            {"report", "analysis", &Cli::reportAnalysis},
        };
        const QString first = words.value(0);
        if (const OpenAmountKind *kind = openAmountKind(first))
            return openAmountCommand(*kind, first, words.value(1), words.mid(2));
        bool isGroup = false;
        for (const auto &c : commands) {
            if (!c.group && first == QLatin1String(c.name))
                return (this->*c.handler)(words.mid(1));
            if (c.group && first == QLatin1String(c.group)) {
                isGroup = true;
                if (words.value(1) == QLatin1String(c.name))
                    return (this->*c.handler)(words.mid(2));
            }
        }
        if (isGroup)
            throw UsageError{QStringLiteral("unknown or missing action after ") + first};
        throw UsageError{QStringLiteral("unknown command: ") + first};
    }

private:
    void openDatabase()
    {
        if (!QFile::exists(m_folder.databasePath()))
            throw CommandError{QStringLiteral("no database at ") + m_folder.databasePath()};
        m_dm.openDatabase(m_folder.databasePath());
    }

    void init(const QStringList &args)
    {
        CommandLine(args, {}).positional(0, QStringLiteral("init takes no arguments"));
        const QString path = m_folder.databasePath();
        if (QFile::exists(path)) {
            m_out << "database already present: " << path << "\n";
            return;
        }
        if (!m_folder.createDatabase())
            throw CommandError{QStringLiteral("cannot write ") + path};
        m_out << "created " << path << "\n";
    }

    void quickcode(const QStringList &args)
    {
        const QStringList names = CommandLine(args, {}).positional();
        if (names.isEmpty())
            throw UsageError{QStringLiteral("quickcode needs at least one name")};
        for (const QString &name : names)
            m_out << quickCode(name, 2, 255) << "\n";
    }

    void lunar(const QStringList &args)
    {
        const QStringList texts = CommandLine(args, {}).positional();
        if (texts.isEmpty())
            throw UsageError{QStringLiteral("lunar needs at least one date")};
        QList<QDate> dates;
        for (const QString &text : texts)
            dates << parseDate(text);
        for (const QDate &date : dates)
            m_out << LunarCalendar::lunarText(date) << "\n";
    }

    void dateline(const QStringList &args)
    {
        const QStringList p = CommandLine(args, {}).positional(1, QStringLiteral("dateline needs one date"));
        m_out << LunarCalendar::dateLine(parseDate(p.first())) << "\n";
    }

    static QString password()
    {
        return qEnvironmentVariable("ORVALO_PASSWORD");
    }

    // Opens a book as the open-book dialog does, checking its password.
    void openBook(const QString &name)
    {
        Books(m_dm).enter(name, password());
    }

    void dashboard(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("dashboard takes only --book"));
        const QString book = cl.value(QStringLiteral("book"));
        openDatabase();
        // An unknown book shows the empty figures; a known one needs its password.
        if (!book.isEmpty() && Books(m_dm).names().contains(book))
            openBook(book);
        const Dashboard d = Dashboard::compute(m_dm.db(), book);
        for (const Dashboard::Field &field : d.fields())
            printRow({field.caption, field.value.toDisplay()});
        m_out << d.statusText() << "\n";
    }

    void bookList(const QStringList &args)
    {
        CommandLine(args, {}).positional(0, QStringLiteral("book list takes no arguments"));
        openDatabase();
        for (const QString &name : Books(m_dm).names())
            printRow({name});
    }

    void bookCreate(const QStringList &args)
    {
        const CommandLine cl(args, {}, {QStringLiteral("no-defaults")});
        const QString name = cl.positional(1, QStringLiteral("book create needs one name")).first();
        openDatabase();
        const NewBookRequest request{name, password(), password(), QString()};
        const CopyGroup list{cl.isSet(QStringLiteral("no-defaults")) ? CopyGroup::Empty : CopyGroup::Defaults, {}};
        Books(m_dm).createBook(request, CopyOptions{list, list, list, {CopyGroup::Empty, {}},
                                                    {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}});
        m_out << "created book " << escaped(request.name) << "\n";
    }

    void backup(const QStringList &args)
    {
        const QString folder = CommandLine(args, {}).positional(1, QStringLiteral("backup needs one folder")).first();
        if (!QFileInfo(folder).isDir())
            throw CommandError{QStringLiteral("no such folder: ") + folder};
        openDatabase();
        const QString target = BackupRestore::backupFileName(folder, m_values.TodayText);
        BackupRestore::backup(m_dm.db(), target);
        m_out << target << "\n";
    }

    // The same checked restore as the restore dialog.
    void restore(const QStringList &args)
    {
        const CommandLine cl(args, {}, {QStringLiteral("repair")});
        const QString file = cl.positional(1, QStringLiteral("restore needs one file")).first();
        const auto mode = cl.isSet(QStringLiteral("repair")) ? BackupRestore::RestoreMode::Repair : BackupRestore::RestoreMode::AsIs;
        openDatabase();
        try {
            const BackupRestore::Restored restored = BackupRestore::restore(m_dm.db(), m_folder, file, mode);
            m_out << restored.kept << "\n";
            for (const QString &change : restored.repairs)
                m_out << change << "\n";
        } catch (const DbError &e) {
            if (qstrcmp(e.what(), BusyMessage) == 0)
                throw;
            throw CommandError{QStringLiteral("数据恢复失败！ (") + QString::fromStdString(e.what()) + QLatin1Char(')')};
        }
    }

    // Opens the database and the book named by --book (required).
    void openBookOption(const CommandLine &cl)
    {
        const QString name = cl.value(QStringLiteral("book"));
        if (name.isEmpty())
            throw UsageError{QStringLiteral("--book is required")};
        openDatabase();
        if (!Books(m_dm).names().contains(name))
            throw CommandError{QStringLiteral("no such book: ") + name};
        openBook(name);
    }

    static qint64 parseId(const QString &text)
    {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok || id <= 0)
            throw UsageError{QStringLiteral("not an ID: ") + text};
        return id;
    }

    void printRow(const QStringList &fields)
    {
        QStringList row;
        for (const QString &field : fields)
            row << escaped(field);
        m_out << row.join(QLatin1Char('\t')) << "\n";
    }

    // income, expense or transfer (nullptr).
    static const PostingKind *entryKind(const QString &kind)
    {
        if (kind == QLatin1String("income"))
            return &PostingKind::income();
        if (kind == QLatin1String("expense"))
            return &PostingKind::expense();
        if (kind == QLatin1String("transfer"))
            return nullptr;
        throw UsageError{QStringLiteral("unknown kind: ") + kind};
    }

    // What add and modify take from the options; the date defaults to today.
    struct EntryValues
    {
        QString date, amount, account, to, category, member, remark;

        explicit EntryValues(const CommandLine &cl, const QString &today)
            : date(cl.value(QStringLiteral("date"))), amount(cl.value(QStringLiteral("amount"))),
              account(cl.value(QStringLiteral("account"))), to(cl.value(QStringLiteral("to-account"))),
              category(cl.value(QStringLiteral("category"))), member(cl.value(QStringLiteral("member"))),
              remark(cl.value(QStringLiteral("remark")))
        {
            if (date.isEmpty())
                date = today;
            parseDate(date);
        }
        PostingInput posting() const { return {date, category, amount, account, member, remark}; }
        TransferInput transfer() const { return {date, account, to, amount, member, remark}; }
    };

    void entryAdd(const QStringList &args)
    {
        const CommandLine cl(args, EntryOptions);
        const PostingKind *kind = entryKind(cl.positional(1, QStringLiteral("entry add needs a kind")).first());
        const EntryValues values(cl, m_values.TodayText);
        openBookOption(cl);
        m_out << (kind ? Postings(m_dm, *kind).save(values.posting()) : Transfers(m_dm).save(values.transfer()))
              << "\n";
    }

    void entryModify(const QStringList &args)
    {
        const CommandLine cl(args, EntryOptions);
        const QStringList p = cl.positional(2, QStringLiteral("entry modify needs a kind and an ID"));
        const PostingKind *kind = entryKind(p.at(0));
        const qint64 id = parseId(p.at(1));
        const EntryValues values(cl, m_values.TodayText);
        openBookOption(cl);
        if (kind)
            Postings(m_dm, *kind).modify(id, values.posting());
        else
            Transfers(m_dm).modify(id, values.transfer());
    }

    void entryDelete(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const QStringList p = cl.positional(2, QStringLiteral("entry delete needs a kind and an ID"));
        const PostingKind *kind = entryKind(p.at(0));
        const qint64 id = parseId(p.at(1));
        openBookOption(cl);
        if (kind) {
            Postings postings(m_dm, *kind);
            requireEntry(postings.row(id).has_value(), id);
            postings.remove(id);
        } else {
            Transfers transfers(m_dm);
            requireEntry(transfers.row(id).has_value(), id);
            transfers.remove(id);
        }
    }

    void entryList(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const PostingKind *kind = entryKind(cl.positional(1, QStringLiteral("entry list needs a kind")).first());
        openBookOption(cl);
        if (kind) {
            for (const Postings::Row &r : Postings(m_dm, *kind).rows())
                printRow({QString::number(r.id), r.date, r.category, r.amount.toPlain(), r.account, r.member, r.remark});
        } else {
            for (const Transfers::Row &r : Transfers(m_dm).rows())
                printRow({QString::number(r.id), r.date, r.source, r.destination, r.amount.toPlain(), r.member, r.remark});
        }
    }

    static const OpenAmountKind *openAmountKind(const QString &word)
    {
        if (word == QLatin1String("debt"))
            return &OpenAmountKind::debt();
        if (word == QLatin1String("credit"))
            return &OpenAmountKind::credit();
        if (word == QLatin1String("invest"))
            return &OpenAmountKind::investment();
        return nullptr;
    }

    using OpenAmountHandler = void (Cli::*)(const OpenAmountKind &, const QStringList &);

    void openAmountCommand(const OpenAmountKind &kind, const QString &word, const QString &action,
                           const QStringList &args)
    {
        const bool investment = kind.id == OpenAmountKind::Investment;
        const QString record = kind.id == OpenAmountKind::Debt ? QStringLiteral("repay")
            : kind.id == OpenAmountKind::Credit               ? QStringLiteral("collect")
                                                              : QStringLiteral("return");
        const std::pair<QString, OpenAmountHandler> actions[] = {
            {QStringLiteral("add"), &Cli::openAmountAdd},
            {QStringLiteral("modify"), &Cli::openAmountModify},
            {QStringLiteral("delete"), &Cli::openAmountDelete},
            {QStringLiteral("list"), &Cli::openAmountList},
            {record, investment ? &Cli::openAmountReturn : &Cli::openAmountRepay},
            {QStringLiteral("records"), &Cli::openAmountRecords},
            {QStringLiteral("delete-record"), &Cli::openAmountDeleteRecord},
            {QStringLiteral("increase"), &Cli::openAmountIncrease},
            {QStringLiteral("decrease"), &Cli::openAmountDecrease},
            {QStringLiteral("changes"), &Cli::openAmountChanges},
            {kind.id == OpenAmountKind::Credit ? QStringLiteral("writeoff") : QString(), &Cli::openAmountWriteOff},
        };
        for (const auto &[name, handler] : actions)
            if (!name.isEmpty() && name == action)
                return (this->*handler)(kind, args);
        throw UsageError{QStringLiteral("unknown or missing action after ") + word};
    }

    // The one ID a command takes, after the book named by --book was opened.
    qint64 openWithId(const CommandLine &cl, const QString &what)
    {
        const qint64 id = parseId(cl.positional(1, what).first());
        openBookOption(cl);
        return id;
    }

    // What add and modify take from the options; the date defaults to today.
    OpenAmountInput openAmountInput(const OpenAmountKind &kind, const CommandLine &cl) const
    {
        const bool investment = kind.id == OpenAmountKind::Investment;
        if (cl.isSet(investment ? QStringLiteral("counterparty") : QStringLiteral("category")))
            throw UsageError{investment ? QStringLiteral("an investment takes --category, not --counterparty")
                                        : QStringLiteral("a debt or credit takes --counterparty, not --category")};
        return {dateOption(cl), cl.value(investment ? QStringLiteral("category") : QStringLiteral("counterparty")),
                cl.value(QStringLiteral("amount")), cl.value(QStringLiteral("account")),
                cl.value(QStringLiteral("member")), cl.value(QStringLiteral("remark"))};
    }

    QString dateOption(const CommandLine &cl) const
    {
        const QString date = cl.isSet(QStringLiteral("date")) ? cl.value(QStringLiteral("date")) : m_values.TodayText;
        parseDate(date);
        return date;
    }

    void openAmountAdd(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, OpenAmountOptions);
        cl.positional(0, QStringLiteral("add takes options only"));
        const OpenAmountInput input = openAmountInput(kind, cl);
        openBookOption(cl);
        m_out << OpenAmounts(m_dm, kind).save(input) << "\n";
    }

    void openAmountModify(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, OpenAmountOptions);
        const OpenAmountInput input = openAmountInput(kind, cl);
        const qint64 id = openWithId(cl, QStringLiteral("modify needs an ID"));
        OpenAmounts(m_dm, kind).modify(id, input);
    }

    void openAmountDelete(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const qint64 id = openWithId(cl, QStringLiteral("delete needs an ID"));
        OpenAmounts(m_dm, kind).remove(id);
    }

    void openAmountList(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("list takes only --book"));
        openBookOption(cl);
        for (const OpenAmounts::Row &r : OpenAmounts(m_dm, kind).rows())
            printRow({QString::number(r.id), r.date, r.name, r.amount.toPlain(), r.account, r.member,
                      r.recordTotal.toPlain(), r.remark});
    }

    // A record's account, member, date and remark; account and member default to the row's.
    RecordInput recordInput(const CommandLine &cl, const OpenAmounts::Row &row, const QString &amount) const
    {
        return {dateOption(cl), amount,
                cl.isSet(QStringLiteral("account")) ? cl.value(QStringLiteral("account")) : row.account,
                cl.isSet(QStringLiteral("member")) ? cl.value(QStringLiteral("member")) : row.member,
                cl.value(QStringLiteral("remark"))};
    }

    void openAmountRepay(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, RecordOptions);
        const qint64 id = openWithId(cl, QStringLiteral("needs an ID"));
        const OpenAmounts::Row row = OpenAmounts(m_dm, kind).requireRow(id);
        // As the dialog opens: the whole open amount.
        const QString amount =
            cl.isSet(QStringLiteral("amount")) ? cl.value(QStringLiteral("amount")) : row.amount.toPlain();
        m_out << OpenAmountRecords(m_dm, kind).repay(id, recordInput(cl, row, amount)) << "\n";
    }

    void openAmountReturn(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, ReturnOptions);
        if (!cl.isSet(QStringLiteral("principal")) || !cl.isSet(QStringLiteral("profit")))
            throw UsageError{QStringLiteral("invest return needs --principal and --profit")};
        const qint64 id = openWithId(cl, QStringLiteral("return needs an ID"));
        const OpenAmounts::Row row = OpenAmounts(m_dm, kind).requireRow(id);
        const RecordInput r = recordInput(cl, row, QString());
        m_out << OpenAmountRecords(m_dm, kind)
                     .giveReturn(id, {r.date, cl.value(QStringLiteral("principal")), cl.value(QStringLiteral("profit")),
                                      r.account, r.member, r.remark})
              << "\n";
    }

    void openAmountRecords(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const qint64 id = openWithId(cl, QStringLiteral("records needs an ID"));
        OpenAmounts(m_dm, kind).requireRow(id);
        // In ID order, as every list of the tool.
        QList<OpenAmountRecords::Record> records = OpenAmountRecords(m_dm, kind).records(id);
        std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        for (const OpenAmountRecords::Record &r : records) {
            QStringList fields{QString::number(r.id), r.date, r.amount.toPlain()};
            if (kind.id == OpenAmountKind::Investment)
                fields << r.profit.toPlain();
            printRow(fields + QStringList{r.account, r.member, r.remark});
        }
    }

    void openAmountDeleteRecord(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const qint64 id = openWithId(cl, QStringLiteral("delete-record needs a record ID"));
        OpenAmountRecords(m_dm, kind).remove(id);
    }

    void openAmountChange(const OpenAmountKind &kind, const QStringList &args, bool increase)
    {
        const CommandLine cl(args, RecordOptions);
        const qint64 id = openWithId(cl, QStringLiteral("needs an ID"));
        OpenAmounts rows(m_dm, kind);
        const RecordInput input = recordInput(cl, rows.requireRow(id), cl.value(QStringLiteral("amount")));
        m_out << (increase ? rows.increase(id, input) : rows.decrease(id, input)) << "\n";
    }

    void openAmountIncrease(const OpenAmountKind &kind, const QStringList &args) { openAmountChange(kind, args, true); }
    void openAmountDecrease(const OpenAmountKind &kind, const QStringList &args) { openAmountChange(kind, args, false); }

    void openAmountChanges(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const qint64 id = openWithId(cl, QStringLiteral("changes needs an ID"));
        OpenAmounts rows(m_dm, kind);
        rows.requireRow(id);
        QList<OpenAmounts::Change> changes = rows.changes(id);
        std::sort(changes.begin(), changes.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        for (const OpenAmounts::Change &c : changes)
            printRow({QString::number(c.id), c.date, c.amount.toPlain(), c.account, c.member, c.remark});
    }

    void openAmountWriteOff(const OpenAmountKind &kind, const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const qint64 id = openWithId(cl, QStringLiteral("writeoff needs an ID"));
        OpenAmountRecords(m_dm, kind).writeOff(id);
    }

    static const PlanKind &planKind(const QString &word)
    {
        if (const PlanKind *kind = PlanKind::byCommandWord(word))
            return *kind;
        throw UsageError{QStringLiteral("unknown plan kind: ") + word};
    }

    // The name option of a plan kind: --counterparty for debts and credits, --category otherwise.
    static QString planName(const PlanKind &kind, const CommandLine &cl)
    {
        const bool contact = kind.names == LookupKind::Contacts;
        if (cl.isSet(contact ? QStringLiteral("category") : QStringLiteral("counterparty")))
            throw UsageError{contact ? QStringLiteral("a debt or credit plan takes --counterparty, not --category")
                                     : QStringLiteral("this plan kind takes --category, not --counterparty")};
        return cl.value(contact ? QStringLiteral("counterparty") : QStringLiteral("category"));
    }

    static int ruleNumber(const CommandLine &cl, const QString &name)
    {
        if (!cl.isSet(name))
            throw UsageError{QStringLiteral("this rule needs --") + name};
        bool ok = false;
        const int n = cl.value(name).toInt(&ok);
        if (!ok)
            throw UsageError{QStringLiteral("not a number: --") + name + QLatin1Char(' ') + cl.value(name)};
        return n;
    }

    static PlanRule planRule(const CommandLine &cl)
    {
        const QString rule = cl.value(QStringLiteral("rule"));
        const struct
        {
            const char *word;
            QStringList numbers; // the options the rule takes, in PlanRule's order
        } rules[] = {
            {"daily", {}},
            {"every-days", {QStringLiteral("every")}},
            {"monthly", {QStringLiteral("day")}},
            {"yearly", {QStringLiteral("month"), QStringLiteral("day")}},
            {"every-months", {QStringLiteral("every"), QStringLiteral("day")}},
        };
        for (const auto &r : rules) {
            if (rule != QLatin1String(r.word))
                continue;
            for (const QString &name : {QStringLiteral("every"), QStringLiteral("month"), QStringLiteral("day")})
                if (cl.isSet(name) && !r.numbers.contains(name))
                    throw UsageError{QStringLiteral("--rule ") + rule + QStringLiteral(" takes no --") + name};
            if (rule == QLatin1String("daily"))
                return PlanRule::daily();
            if (rule == QLatin1String("every-days"))
                return PlanRule::everyDays(ruleNumber(cl, QStringLiteral("every")));
            if (rule == QLatin1String("monthly"))
                return PlanRule::monthly(ruleNumber(cl, QStringLiteral("day")));
            if (rule == QLatin1String("yearly"))
                return PlanRule::yearly(ruleNumber(cl, QStringLiteral("month")), ruleNumber(cl, QStringLiteral("day")));
            return PlanRule::everyMonths(ruleNumber(cl, QStringLiteral("every")), ruleNumber(cl, QStringLiteral("day")));
        }
        throw UsageError{QStringLiteral("--rule must be daily, every-days, monthly, yearly or every-months")};
    }

    QString requiredDate(const CommandLine &cl, const QString &name) const
    {
        if (!cl.isSet(name))
            throw UsageError{QStringLiteral("--") + name + QStringLiteral(" is required")};
        parseDate(cl.value(name));
        return cl.value(name);
    }

    void planAdd(const QStringList &args)
    {
        const CommandLine cl(args, PlanAddOptions);
        const PlanKind &kind = planKind(cl.positional(1, QStringLiteral("plan add needs a kind")).first());
        const PlanInput input{planName(kind, cl),
                              cl.value(QStringLiteral("amount")),
                              cl.value(QStringLiteral("account")),
                              cl.value(QStringLiteral("member")),
                              cl.value(QStringLiteral("remark")),
                              planRule(cl),
                              requiredDate(cl, QStringLiteral("from")),
                              requiredDate(cl, QStringLiteral("to"))};
        openBookOption(cl);
        m_out << Plans(m_dm).save(kind, input) << "\n";
    }

    // The kind and the conditions of the plan list and execution windows.
    std::pair<const PlanKind *, EntryFilter> planConditions(const CommandLine &cl) const
    {
        cl.positional(0, QStringLiteral("takes options only"));
        if (!cl.isSet(QStringLiteral("kind")))
            throw UsageError{QStringLiteral("--kind is required")};
        const PlanKind &kind = planKind(cl.value(QStringLiteral("kind")));
        EntryFilter filter;
        if (cl.isSet(QStringLiteral("from")) != cl.isSet(QStringLiteral("to")))
            throw UsageError{QStringLiteral("--from and --to go together")};
        if (cl.isSet(QStringLiteral("from"))) {
            filter.period = EntryFilter::Period::Between;
            filter.from = requiredDate(cl, QStringLiteral("from"));
            filter.to = requiredDate(cl, QStringLiteral("to"));
        }
        const QString name = planName(kind, cl);
        if (cl.isSet(QStringLiteral("category")) || cl.isSet(QStringLiteral("counterparty")))
            filter.category = name;
        if (cl.isSet(QStringLiteral("account")))
            filter.account = cl.value(QStringLiteral("account"));
        if (cl.isSet(QStringLiteral("member")))
            filter.member = cl.value(QStringLiteral("member"));
        if (cl.isSet(QStringLiteral("remark")))
            filter.remark = cl.value(QStringLiteral("remark"));
        return {&kind, filter};
    }

    void printPlans(const QList<qint64> &ids)
    {
        Plans plans(m_dm);
        for (const qint64 id : ids)
            if (const auto r = plans.row(id))
                printRow({QString::number(r->id), r->kind, r->date, r->name, r->amount.toPlain(), r->account, r->member,
                          r->remark});
    }

    void planList(const QStringList &args)
    {
        const CommandLine cl(args, PlanListOptions);
        const auto [kind, filter] = planConditions(cl);
        openBookOption(cl);
        printPlans(Plans(m_dm).listedIds(*kind, filter));
    }

    void executePlans(const QList<qint64> &ids)
    {
        const Plans::Outcome o = Plans(m_dm).execute(ids);
        if (!o.blocked.isEmpty())
            throw CommandError{Plans::blockedMessage(o.blocked)};
        m_out << "executed " << o.executed << ", skipped " << o.skipped + o.notDue << "\n";
    }

    void planExecute(const QStringList &args)
    {
        const CommandLine cl(args, PlanListOptions);
        const auto [kind, filter] = planConditions(cl);
        openBookOption(cl);
        executePlans(Plans(m_dm).listedIds(*kind, filter));
    }

    void planDue(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("plan due takes only --book"));
        openBookOption(cl);
        QList<qint64> ids = Plans(m_dm).dueIds();
        std::sort(ids.begin(), ids.end());
        printPlans(ids);
    }

    void planExecuteDue(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("plan execute-due takes only --book"));
        openBookOption(cl);
        executePlans(Plans(m_dm).dueIds());
    }

    static void requireEntry(bool exists, qint64 id)
    {
        if (!exists)
            throw CommandError{QStringLiteral("no such entry: %1").arg(id)};
    }

    void log(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("log takes only --book"));
        openBookOption(cl);
        Statement st = m_dm.db().prepare(QStringLiteral(
            "SELECT ID, theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE "
            "FROM UList WHERE BName = ? ORDER BY ID"));
        st.bind(1, m_values.CurrentBook);
        while (st.next())
            printRow({QString::number(st.integer(0)), st.text(1), st.text(2), st.text(3), st.money(4).toPlain(),
                      st.money(5).toPlain(), st.text(6), st.money(7).toPlain(), st.text(8), st.text(9), st.text(10),
                      QString::number(st.integer(11)), st.text(12)});
    }

    void check(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("check takes only --book"));
        openBookOption(cl);
        const LedgerCheck result = LedgerCheck::run(m_dm.db(), m_values.CurrentBook);
        printRow({QStringLiteral("quick_check"), result.quickCheck});
        for (const LedgerCheck::Drift &drift : result.drifts)
            printRow({drift.account, drift.balance.toPlain(), drift.logged.toPlain()});
        for (const LedgerCheck::RecordDrift &drift : result.recordDrifts)
            printRow({drift.table, QString::number(drift.id), drift.stored.toPlain(), drift.recorded.toPlain()});
        for (const LedgerCheck::AggregateDrift &drift : result.aggregateDrifts)
            printRow({drift.table, drift.key, QString::number(drift.keptCount), drift.keptSum.toPlain(),
                      QString::number(drift.scannedCount), drift.scannedSum.toPlain()});
        for (const LedgerCheck::UnloggedPosting &posting : result.unlogged)
            printRow({posting.table, QString::number(posting.id), QStringLiteral("no log row")});
        if (result.quickCheck != QLatin1String("ok"))
            throw CommandError{QStringLiteral("the database file does not pass quick_check")};
        if (!result.drifts.isEmpty())
            throw CommandError{QStringLiteral("%1 account(s) differ from their log").arg(result.drifts.size())};
        if (!result.recordDrifts.isEmpty())
            throw CommandError{QStringLiteral("%1 row(s) differ from the sum of their records").arg(result.recordDrifts.size())};
        if (!result.aggregateDrifts.isEmpty())
            throw CommandError{QStringLiteral("%1 running aggregate row(s) differ from the postings").arg(result.aggregateDrifts.size())};
        if (!result.unlogged.isEmpty())
            throw CommandError{QStringLiteral("%1 posting(s) have no log row").arg(result.unlogged.size())};
    }

    // The list of export or print: the book, its conditions and the file to write, which must not
    // exist yet.
    std::pair<ListRequest, QString> listRequest(const QStringList &args, const QString &command)
    {
        const CommandLine cl(args, ListOptions, {QStringLiteral("desc")});
        const QString kind = cl.positional(1, command + QStringLiteral(" needs one KIND")).first();
        const QString out = cl.value(QStringLiteral("out"));
        if (out.isEmpty())
            throw UsageError{QStringLiteral("--out is required")};
        ListRequest::Options options;
        if (cl.isSet(QStringLiteral("from")) != cl.isSet(QStringLiteral("to")))
            throw UsageError{QStringLiteral("--from and --to go together")};
        if (cl.isSet(QStringLiteral("from")))
            options.dates = {parseDate(cl.value(QStringLiteral("from"))).toString(QStringLiteral("yyyy-MM-dd")),
                             parseDate(cl.value(QStringLiteral("to"))).toString(QStringLiteral("yyyy-MM-dd"))};
        for (const char *name : {"account", "member", "remark", "type", "category", "counterparty", "kind"})
            if (cl.isSet(QLatin1String(name)))
                options.conditions.insert(QLatin1String(name), cl.value(QLatin1String(name)));
        options.sortItem = cl.value(QStringLiteral("sort"));
        options.descending = cl.isSet(QStringLiteral("desc"));
        if (!ListRequest::kinds().contains(kind))
            throw UsageError{QStringLiteral("unknown KIND: ") + kind};
        if (const QString refusal = NewFile::refusal(out); !refusal.isEmpty())
            throw CommandError{refusal + QStringLiteral(": ") + out};
        openBookOption(cl);
        try {
            return {ListRequest(m_dm, kind, std::move(options)), out};
        } catch (const std::invalid_argument &e) {
            throw UsageError{QString::fromUtf8(e.what())};
        }
    }

    void exportList(const QStringList &args)
    {
        const auto [request, out] = listRequest(args, QStringLiteral("export"));
        writeWorkbook(request.workbook(QDate::currentDate()), out);
    }

    // A list or a sheet laid out cell by cell.
    template <typename Workbook>
    void writeWorkbook(const Workbook &workbook, const QString &out)
    {
        try {
            WorkbookWriter::write(workbook, out, QString::fromUtf8(build::WebSite));
        } catch (const ExportError &e) {
            throw CommandError{e.message + QLatin1Char('\n') + e.reason};
        }
        m_out << out << "\n";
    }

    void printList(const QStringList &args)
    {
        const auto [request, out] = listRequest(args, QStringLiteral("print"));
        if (!request.printable())
            throw UsageError{request.window() + QStringLiteral(" has no print")};
        try {
            ReportPainter::writePdf(request.report(QDateTime::currentDateTime(), QString::fromUtf8(build::WebSite)), out);
        } catch (const std::runtime_error &e) {
            throw CommandError{QStringLiteral("cannot write ") + out + QStringLiteral(": ") + QString::fromUtf8(e.what())};
        }
        m_out << out << "\n";
    }

    void importSheet(const QStringList &args)
    {
        if (args.value(0) == QLatin1String("bill"))
            return importBill(args.mid(1));
        if (args.value(0) == QLatin1String("statement"))
            return importStatement(args.mid(1));
        const CommandLine cl(args, BookOption);
        const QStringList p = cl.positional(2, QStringLiteral("import needs a KIND and a FILE"));
        const ImportKind *kind = ImportKind::byWord(p[0]);
        if (!kind)
            throw UsageError{QStringLiteral("unknown import kind: ") + p[0]};
        openBookOption(cl);
        WorkbookSheet sheet;
        try {
            sheet = WorkbookReader::readSheet1(p[1]);
        } catch (const WorkbookError &e) {
            throw CommandError{e.message};
        }
        const SheetImport::Result result = SheetImport(m_dm, *kind).run(sheet);
        m_out << result.count << "\n";
        if (result.endedAt > 0)
            m_err << QStringLiteral("第 %1 行之后的数据没有导入。").arg(result.endedAt) << "\n";
    }

    void importBill(const QStringList &args)
    {
        const CommandLine cl(args, {QStringLiteral("book"), QStringLiteral("member")},
                             {QStringLiteral("dry-run"), QStringLiteral("accept-count")});
        const QString path = cl.positional(1, QStringLiteral("import bill needs a FILE")).first();
        const QString member = cl.value(QStringLiteral("member"));
        if (member.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--member is required")};
        openBookOption(cl);
        Bill bill;
        try {
            bill = BillReader::read(path);
        } catch (const WorkbookError &e) {
            throw CommandError{e.message};
        }
        BillImport import(m_dm);
        BillImport::Preview preview = import.preview(bill, member);
        if (cl.isSet(QStringLiteral("dry-run"))) {
            if (!preview.countWarning.isEmpty())
                m_err << preview.countWarning << "\n";
            for (const BillLine &line : preview.lines) {
                const bool booked = line.status == BillLine::Book;
                static const char *const words[] = {"booked", "skipped", "already there", "linked", "ambiguous"};
                const QString account = line.kind == BillMovement::Transfer ? line.account + QStringLiteral("->") + line.destination
                                                                             : line.account;
                const bool categorised = booked && line.kind != BillMovement::Transfer;
                printRow({QLatin1String(words[line.status]), line.trade.date, line.trade.direction,
                          line.amount.toPlain(), categorised ? line.category : QString(), booked ? account : QString(),
                          booked ? line.member : QString(), line.remark, line.reason});
            }
            return;
        }
        if (!preview.countWarning.isEmpty() && !cl.isSet(QStringLiteral("accept-count")))
            throw CommandError{preview.countWarning + QStringLiteral("\n（确认无误后加 --accept-count 导入）")};
        preview.countAccepted = true;
        const BillImport::Result result = import.run(preview);
        m_out << importCounts(result.booked, result.already + preview.count(BillLine::AlreadyThere),
                              preview.count(BillLine::Skip), result.linked, preview.count(BillLine::Ask))
              << "\n";
    }

    // "booked 2, already there 0, skipped 1", and what was linked or left to be asked when any was.
    static QString importCounts(int booked, int already, int skipped, int linked, int ambiguous)
    {
        QString text = QStringLiteral("booked %1, already there %2, skipped %3").arg(booked).arg(already).arg(skipped);
        if (linked > 0)
            text += QStringLiteral(", linked %1").arg(linked);
        if (ambiguous > 0)
            text += QStringLiteral(", ambiguous %1 (not booked)").arg(ambiguous);
        return text;
    }

    // import statement FILE --book B --account A --member M [--layout NAME] [--dry-run]
    void importStatement(const QStringList &args)
    {
        const CommandLine cl(args, {QStringLiteral("book"), QStringLiteral("account"), QStringLiteral("member"), QStringLiteral("layout")},
                             {QStringLiteral("dry-run")});
        const QString path = cl.positional(1, QStringLiteral("import statement needs a FILE")).first();
        for (const char *required : {"account", "member"})
            if (cl.value(QLatin1String(required)).trimmed().isEmpty())
                throw UsageError{QStringLiteral("--%1 is required").arg(QLatin1String(required))};
        openBookOption(cl);
        BankStatement statement;
        try {
            statement = StatementReader::read(path, StatementMaps(m_dm).layouts(), cl.value(QStringLiteral("layout")));
        } catch (const WorkbookError &e) {
            throw CommandError{e.message};
        }
        StatementImport import(m_dm);
        const StatementImport::Preview preview =
            import.preview(statement, cl.value(QStringLiteral("account")), cl.value(QStringLiteral("member")));
        if (cl.isSet(QStringLiteral("dry-run"))) {
            static const char *const words[] = {"booked", "skipped", "already there", "linked", "ambiguous"};
            for (const StatementEntry &e : preview.lines)
                printRow({QLatin1String(words[e.status]), e.line.date, e.line.amount.toPlain(),
                          e.status == StatementEntry::Book ? e.category : QString(), e.remark,
                          e.line.balance ? e.line.balance->toPlain() : QString(),
                          e.bookBalance ? e.bookBalance->toPlain() : QString(), e.reason});
            return;
        }
        const StatementImport::Result result = import.run(preview);
        m_out << preview.layout << ": "
              << importCounts(result.booked, result.already + preview.count(StatementEntry::AlreadyThere),
                              preview.count(StatementEntry::Skip), result.linked, preview.count(StatementEntry::Ask))
              << "\n";
    }

    // The direction a bill rule is for.
    static bool incomeKind(const CommandLine &cl)
    {
        return choice(cl, QStringLiteral("kind"), {QStringLiteral("income"), QStringLiteral("expense")})
               == QLatin1String("income");
    }

    void billMap(const QStringList &args)
    {
        const CommandLine cl(args, {QStringLiteral("book"), QStringLiteral("account"), QStringLiteral("member")});
        const QString method = cl.positional(1, QStringLiteral("bill map needs a METHOD")).first();
        openBookOption(cl);
        BillSettings(m_dm).setAccount({method, cl.value(QStringLiteral("account")), cl.value(QStringLiteral("member"))});
    }

    void billUnmap(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        const QString method = cl.positional(1, QStringLiteral("bill unmap needs a METHOD")).first();
        openBookOption(cl);
        BillSettings(m_dm).removeAccount(method);
    }

    void billMaps(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("bill maps takes no arguments"));
        openBookOption(cl);
        for (const auto &m : BillSettings(m_dm).accounts())
            printRow({m.method, m.account, m.member});
    }

    void billRule(const QStringList &args)
    {
        const CommandLine cl(args, {QStringLiteral("book"), QStringLiteral("kind"), QStringLiteral("category")});
        const QString word = cl.positional(1, QStringLiteral("bill rule needs a WORD")).first();
        if (!cl.isSet(QStringLiteral("kind")))
            throw UsageError{QStringLiteral("--kind is required")};
        const bool income = incomeKind(cl);
        openBookOption(cl);
        BillSettings(m_dm).setRule({word, income, cl.value(QStringLiteral("category"))});
    }

    void billUnrule(const QStringList &args)
    {
        const CommandLine cl(args, {QStringLiteral("book"), QStringLiteral("kind")});
        const QString word = cl.positional(1, QStringLiteral("bill unrule needs a WORD")).first();
        if (!cl.isSet(QStringLiteral("kind")))
            throw UsageError{QStringLiteral("--kind is required")};
        const bool income = incomeKind(cl);
        openBookOption(cl);
        BillSettings(m_dm).removeRule(word, income);
    }

    void billRules(const QStringList &args)
    {
        const CommandLine cl(args, BookOption);
        cl.positional(0, QStringLiteral("bill rules takes no arguments"));
        openBookOption(cl);
        for (const auto &r : BillSettings(m_dm).rules())
            printRow({r.word, r.income ? QStringLiteral("income") : QStringLiteral("expense"), r.category});
    }

    // A report's command line: no positional arguments, the book opened, the conditions read.
    ReportFilter reportFilter(const CommandLine &cl)
    {
        if (!cl.positional().isEmpty())
            throw UsageError{QStringLiteral("unexpected argument: ") + cl.positional().first()};
        if (cl.isSet(QStringLiteral("from")) != cl.isSet(QStringLiteral("to")))
            throw UsageError{QStringLiteral("--from and --to go together")};
        ReportFilter f;
        if (cl.isSet(QStringLiteral("from"))) {
            f.from = parseDate(cl.value(QStringLiteral("from"))).toString(Qt::ISODate);
            f.to = parseDate(cl.value(QStringLiteral("to"))).toString(Qt::ISODate);
        }
        if (cl.isSet(QStringLiteral("account")))
            f.account = cl.value(QStringLiteral("account"));
        if (cl.isSet(QStringLiteral("member")))
            f.member = cl.value(QStringLiteral("member"));
        f.category = cl.value(QStringLiteral("category"));
        return f;
    }

    // The value of a choice option (its default when absent); anything else is a usage error.
    static QString choice(const CommandLine &cl, const QString &name, const QStringList &allowed)
    {
        const QString value = cl.isSet(name) ? cl.value(name) : allowed.first();
        if (!allowed.contains(value))
            throw UsageError{QStringLiteral("--") + name + QStringLiteral(" must be one of: ") + allowed.join(QStringLiteral(", "))};
        return value;
    }

    // Options that a report does not take are refused rather than ignored.
    static void refuseOptions(const CommandLine &cl, const QStringList &taken)
    {
        for (const QString &name : ReportOptions)
            if (cl.isSet(name) && !taken.contains(name))
                throw UsageError{QStringLiteral("this report takes no --") + name};
    }

    static EntrySide side(const QString &word) { return word == QLatin1String("income") ? EntrySide::Income : EntrySide::Expense; }

    void printGroups(const QList<GroupRow> &rows, bool withCount)
    {
        for (const GroupRow &r : rows)
            printRow(withCount ? QStringList{r.group, QString::number(r.count), r.amount.toPlain()}
                               : QStringList{r.group, r.amount.toPlain()});
    }

    // The workbook file of --out, which must not exist yet; empty without --out.
    static QString outFile(const CommandLine &cl)
    {
        if (!cl.isSet(QStringLiteral("out")))
            return {};
        const QString out = cl.value(QStringLiteral("out"));
        if (out.isEmpty())
            throw UsageError{QStringLiteral("--out needs a file")};
        if (const QString refusal = NewFile::refusal(out); !refusal.isEmpty())
            throw CommandError{refusal + QStringLiteral(": ") + out};
        return out;
    }

    // The dates a workbook's title names: the period given, or the window's first one.
    static std::pair<QString, QString> titleDates(const ReportFilter &f)
    {
        if (!f.from.isEmpty())
            return {f.from, f.to};
        const QDate today = QDate::currentDate();
        return {today.addMonths(-1).toString(Qt::ISODate), today.toString(Qt::ISODate)};
    }

    void reportStats(const QStringList &args)
    {
        const CommandLine cl(args, ReportOptions);
        // The workbook holds both sides.
        refuseOptions(cl, {"book", "from", "to", "account", "member", "group", "sort",
                           cl.isSet(QStringLiteral("out")) ? "out" : "side"});
        const ReportFilter f = reportFilter(cl);
        const QString group = choice(cl, QStringLiteral("group"), Statistics::groupItems());
        const QString sort = choice(cl, QStringLiteral("sort"), Statistics::sortItems());
        const EntrySide s = side(choice(cl, QStringLiteral("side"), {QStringLiteral("income"), QStringLiteral("expense")}));
        const QString out = outFile(cl);
        openBookOption(cl);
        if (!out.isEmpty()) {
            const IncomeExpenseResult r = IncomeExpenseResult::compute(Statistics(m_dm), group, sort, f);
            writeWorkbook(StatisticsWorkbooks(m_dm).incomeExpense(r, titleDates(f)), out);
            return;
        }
        const QList<GroupRow> rows = Statistics(m_dm).groups(s, group, sort, f);
        printRow({Statistics::groupTitle(s, group), QStringLiteral("笔数"), QStringLiteral("金额")});
        printGroups(rows, true);
    }

    void reportDebts(const QStringList &args)
    {
        const CommandLine cl(args, ReportOptions);
        refuseOptions(cl, {"book", "from", "to", "account", "member", cl.isSet(QStringLiteral("out")) ? "out" : "side"});
        const ReportFilter f = reportFilter(cl);
        const bool debts = choice(cl, QStringLiteral("side"), {QStringLiteral("debt"), QStringLiteral("credit")}) == QLatin1String("debt");
        const QString out = outFile(cl);
        openBookOption(cl);
        if (!out.isEmpty()) {
            writeWorkbook(StatisticsWorkbooks(m_dm).openAmounts(OpenAmountResult::compute(Statistics(m_dm), f), titleDates(f)), out);
            return;
        }
        const QList<GroupRow> rows = Statistics(m_dm).openAmounts(debts, f);
        printRow(debts ? QStringList{QStringLiteral("债权人"), QStringLiteral("笔数"), QStringLiteral("未还金额")}
                       : QStringList{QStringLiteral("债务人"), QStringLiteral("笔数"), QStringLiteral("未收金额")});
        printGroups(rows, true);
    }

    void reportPeriods(const QStringList &args, const PeriodKind &kind)
    {
        const CommandLine cl(args, ReportOptions);
        refuseOptions(cl, {"book", "from", "to", "account", "member", "out"});
        const ReportFilter f = reportFilter(cl);
        const QString out = outFile(cl);
        // Without dates, the window's first period.
        auto [from, to] = kind.initialPeriod(QDate::currentDate());
        if (!f.from.isEmpty()) {
            from = QDate::fromString(f.from, Qt::ISODate);
            to = QDate::fromString(f.to, Qt::ISODate);
        }
        openBookOption(cl);
        const PeriodReport report(kind, Statistics(m_dm).periods(kind.yearly, from, to, f));
        if (!out.isEmpty())
            return writeWorkbook(report.workbook(m_dm.book()), out);
        printRow(kind.headers());
        for (const PeriodRow &r : report.rows())
            printRow({r.period, r.income.toPlain(), QString::number(r.incomeCount), r.expense.toPlain(),
                      QString::number(r.expenseCount), r.surplus.toPlain(), WideMoney::formatHundredths(r.ratioHundredths)});
    }

    void reportMonthly(const QStringList &args) { reportPeriods(args, PeriodKind::monthly()); }
    void reportYearly(const QStringList &args) { reportPeriods(args, PeriodKind::yearlyKind()); }

    void reportCrossTab(const QStringList &args)
    {
        const CommandLine cl(args, ReportOptions);
        refuseOptions(cl, {"book", "table", "by", "out"});
        reportFilter(cl);
        const QString out = outFile(cl);
        const EntrySide s = side(choice(cl, QStringLiteral("table"), {QStringLiteral("income"), QStringLiteral("expense")}));
        const QString by = choice(cl, QStringLiteral("by"), {QStringLiteral("category"), QStringLiteral("account"), QStringLiteral("member")});
        openBookOption(cl);
        const CrossTab t = Statistics(m_dm).crossTab(s, by);
        if (!out.isEmpty())
            return writeWorkbook(crossTabWorkbook(m_dm.book(), CrossTabKind::of(s, by), t), out);
        printRow(QStringList{QStringLiteral("序号"), QStringLiteral("月份")} + t.groups + QStringList{QStringLiteral("合计")});
        const auto amounts = [](const QList<WideMoney> &values) {
            QStringList texts;
            for (const WideMoney &m : values)
                texts << m.toPlain();
            return texts;
        };
        for (int m = 0; m < t.months.size(); ++m)
            printRow(QStringList{QString::number(m + 1), t.months.at(m)} + amounts(t.cells.at(m))
                     + QStringList{t.monthTotals.at(m).toPlain()});
        printRow(QStringList{QString(), QStringLiteral("合计")} + amounts(t.groupTotals) + QStringList{t.total.toPlain()});
    }

    void reportAnalysis(const QStringList &args)
    {
        const CommandLine cl(args, ReportOptions);
        refuseOptions(cl, {"book", "from", "to", "account", "member", "category", "group", "kind", "out"});
        const ReportFilter f = reportFilter(cl);
        const EntrySide s = side(choice(cl, QStringLiteral("kind"), {QStringLiteral("income"), QStringLiteral("expense")}));
        const AnalysisKind &kind = AnalysisKind::of(s);
        const QString group = cl.isSet(QStringLiteral("group")) ? choice(cl, QStringLiteral("group"), kind.items())
                                                                 : kind.firstItem();
        const QString out = outFile(cl);
        openBookOption(cl);
        if (!out.isEmpty()) {
            writeWorkbook(StatisticsWorkbooks(m_dm).analysis(AnalysisResult::compute(Statistics(m_dm), s, group, f)), out);
            return;
        }
        const QList<GroupRow> rows = Statistics(m_dm).analysis(s, group, f);
        printRow({QStringLiteral("统计的项"), QStringLiteral("金额")});
        printGroups(rows, false);
    }

    ProgramFolder m_folder;
    QTextStream &m_out;
    QTextStream &m_err; // notes beside a result, which stdout alone carries
    RunTimeValues m_values;
    TfrmDM m_dm{m_values};
};

} // namespace

int runCli(const QStringList &rawArgs, const QString &defaultHome, QTextStream &out, QTextStream &err)
{
    try {
        // Global options stop at the command; each subcommand parses the rest itself.
        const CommandLine global(rawArgs, {QStringLiteral("home")}, {}, true);
        const QStringList words = global.positional();
        if (words.isEmpty())
            throw UsageError{QStringLiteral("no command given")};
        const QString home = global.isSet(QStringLiteral("home")) ? global.value(QStringLiteral("home")) : defaultHome;
        Cli cli{ProgramFolder(home), out, err};
        cli.run(words);
        return Ok;
    } catch (const UsageError &e) {
        err << "orvalo-cli: " << e.message << "\n" << Usage;
        return BadUsage;
    } catch (const CommandError &e) {
        err << "orvalo-cli: " << e.message << "\n";
        return Failed;
    } catch (const ValidationError &e) {
        err << "orvalo-cli: " << e.message << "\n";
        return Failed;
    } catch (const DbError &e) {
        err << "orvalo-cli: " << QString::fromStdString(e.what()) << "\n";
        return Failed;
    }
}

} // namespace orvalo
