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
#include "core/ProgramFolder.h"
#include "core/QuickCode.h"
#include "core/TfrmDM.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <map>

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
    "  entry add income|expense|transfer --book B [--date D] --amount X --account A\n"
    "            [--to-account T] [--category C] --member M [--remark R]   prints the new ID\n"
    "  entry modify KIND ID --book B ...   the same options as add\n"
    "  entry delete KIND ID --book B\n"
    "  entry list KIND --book B  the postings, tab-separated, in ID order\n"
    "  log --book B              the fund-flow log, tab-separated, in ID order\n"
    "  check --book B            file check and every account whose balance differs from its log\n"
    "A command that opens a book reads its password from ORVALO_PASSWORD.\n";

// Options of the form --name VALUE, taken out of the argument list.
class Arguments
{
public:
    explicit Arguments(QStringList args) : m_args(std::move(args)) {}

    QString option(const QString &name)
    {
        const int i = m_args.indexOf(name);
        if (i < 0)
            return QString();
        if (i + 1 >= m_args.size())
            throw UsageError{name + QStringLiteral(" needs a value")};
        const QString value = m_args.at(i + 1);
        m_args.remove(i, 2);
        return value;
    }

    QStringList rest() const { return m_args; }
    bool isEmpty() const { return m_args.isEmpty(); }
    QString takeFirst() { return m_args.takeFirst(); }

private:
    QStringList m_args;
};

QDate parseDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError{QStringLiteral("not a date (YYYY-MM-DD): ") + text};
    return date;
}

class Cli
{
public:
    Cli(const ProgramFolder &folder, QTextStream &out) : m_folder(folder), m_out(out)
    {
        m_values.TodayText = RunTimeValues::dateText(QDate::currentDate());
    }

    int run(Arguments &args)
    {
        const QString command = args.takeFirst();
        const std::map<QString, std::function<void(Arguments &)>> commands = {
            {QStringLiteral("init"), [this](Arguments &a) { init(a); }},
            {QStringLiteral("quickcode"), [this](Arguments &a) { quickcode(a); }},
            {QStringLiteral("lunar"), [this](Arguments &a) { lunar(a); }},
            {QStringLiteral("dateline"), [this](Arguments &a) { dateline(a); }},
            {QStringLiteral("dashboard"), [this](Arguments &a) { dashboard(a); }},
            {QStringLiteral("book"), [this](Arguments &a) { book(a); }},
            {QStringLiteral("backup"), [this](Arguments &a) { backup(a); }},
            {QStringLiteral("entry"), [this](Arguments &a) { entry(a); }},
            {QStringLiteral("log"), [this](Arguments &a) { log(a); }},
            {QStringLiteral("check"), [this](Arguments &a) { check(a); }},
        };
        const auto found = commands.find(command);
        if (found == commands.end())
            throw UsageError{QStringLiteral("unknown command: ") + command};
        found->second(args);
        return Ok;
    }

private:
    static void noMoreArguments(const Arguments &args)
    {
        if (!args.isEmpty())
            throw UsageError{QStringLiteral("unexpected argument: ") + args.rest().first()};
    }

    void openDatabase()
    {
        if (!QFile::exists(m_folder.databasePath()))
            throw CommandError{QStringLiteral("no database at ") + m_folder.databasePath()};
        m_dm.openDatabase(m_folder.databasePath());
    }

    void init(Arguments &args)
    {
        noMoreArguments(args);
        const QString path = m_folder.databasePath();
        if (QFile::exists(path)) {
            m_out << "database already present: " << path << "\n";
            return;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Written beside and renamed, so a half-made file never stands in the database's place.
        const QString staging = path + QStringLiteral(".new");
        QFile::remove(staging);
        {
            Database db;
            db.create(staging, QString::fromUtf8(build::DatabasePassword));
        }
        if (!QFile::rename(staging, path))
            throw CommandError{QStringLiteral("cannot write ") + path};
        m_out << "created " << path << "\n";
    }

    void quickcode(Arguments &args)
    {
        if (args.isEmpty())
            throw UsageError{QStringLiteral("quickcode needs at least one name")};
        for (const QString &name : args.rest())
            m_out << quickCode(name, 2, 255) << "\n";
    }

    void lunar(Arguments &args)
    {
        if (args.isEmpty())
            throw UsageError{QStringLiteral("lunar needs at least one date")};
        QList<QDate> dates;
        for (const QString &text : args.rest())
            dates << parseDate(text);
        for (const QDate &date : dates)
            m_out << LunarCalendar::lunarText(date) << "\n";
    }

    void dateline(Arguments &args)
    {
        const QStringList rest = args.rest();
        if (rest.size() != 1)
            throw UsageError{QStringLiteral("dateline needs one date")};
        m_out << LunarCalendar::dateLine(parseDate(rest.first())) << "\n";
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

    void dashboard(Arguments &args)
    {
        const QString book = args.option(QStringLiteral("--book"));
        noMoreArguments(args);
        openDatabase();
        // An unknown book shows the empty figures; a known one needs its password.
        if (!book.isEmpty() && Books(m_dm).names().contains(book))
            openBook(book);
        const Dashboard d = Dashboard::compute(m_dm.db(), book);
        for (const Dashboard::Field &field : d.fields())
            m_out << field.caption << "\t" << field.value.toDisplay() << "\n";
        m_out << d.statusText() << "\n";
    }

    void book(Arguments &args)
    {
        if (args.isEmpty())
            throw UsageError{QStringLiteral("book needs create or list")};
        const QString action = args.takeFirst();
        if (action == QLatin1String("list")) {
            noMoreArguments(args);
            openDatabase();
            for (const QString &name : Books(m_dm).names())
                m_out << name << "\n";
            return;
        }
        if (action != QLatin1String("create"))
            throw UsageError{QStringLiteral("unknown book action: ") + action};
        QStringList rest = args.rest();
        const bool defaults = !rest.removeAll(QStringLiteral("--no-defaults"));
        if (rest.size() != 1)
            throw UsageError{QStringLiteral("book create needs one name")};
        openDatabase();
        const NewBookRequest request{rest.first(), password(), password(), QString()};
        const CopyGroup list{defaults ? CopyGroup::Defaults : CopyGroup::Empty, {}};
        Books(m_dm).createBook(request, CopyOptions{list, list, list, {CopyGroup::Empty, {}},
                                                    {CopyGroup::Empty, {}}, {CopyGroup::Empty, {}}});
        m_out << "created book " << request.name << "\n";
    }

    void backup(Arguments &args)
    {
        const QStringList rest = args.rest();
        if (rest.size() != 1)
            throw UsageError{QStringLiteral("backup needs one folder")};
        openDatabase();
        const QString target = BackupRestore::backupFileName(rest.first(), m_values.TodayText);
        BackupRestore::backup(m_dm.db(), target);
        m_out << target << "\n";
    }

    // Opens the database and the book named by --book (required).
    void openBookOption(Arguments &args)
    {
        const QString name = args.option(QStringLiteral("--book"));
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

    void printRow(const QStringList &fields) { m_out << fields.join(QLatin1Char('\t')) << "\n"; }

    void entry(Arguments &args)
    {
        if (args.isEmpty())
            throw UsageError{QStringLiteral("entry needs add, modify, delete or list")};
        const QString action = args.takeFirst();
        if (args.isEmpty())
            throw UsageError{QStringLiteral("entry needs a kind: income, expense or transfer")};
        const QString kind = args.takeFirst();
        const PostingKind *postingKind = kind == QLatin1String("income") ? &PostingKind::income()
            : kind == QLatin1String("expense")                            ? &PostingKind::expense()
                                                                          : nullptr;
        if (!postingKind && kind != QLatin1String("transfer"))
            throw UsageError{QStringLiteral("unknown kind: ") + kind};
        qint64 id = 0;
        if (action == QLatin1String("modify") || action == QLatin1String("delete")) {
            if (args.isEmpty())
                throw UsageError{action + QStringLiteral(" needs an ID")};
            id = parseId(args.takeFirst());
        } else if (action != QLatin1String("add") && action != QLatin1String("list")) {
            throw UsageError{QStringLiteral("unknown entry action: ") + action};
        }
        const bool writes = action == QLatin1String("add") || action == QLatin1String("modify");
        QString date, amount, account, to, category, member, remark;
        if (writes) {
            date = args.option(QStringLiteral("--date"));
            if (date.isEmpty())
                date = m_values.TodayText;
            parseDate(date);
            amount = args.option(QStringLiteral("--amount"));
            account = args.option(QStringLiteral("--account"));
            to = args.option(QStringLiteral("--to-account"));
            category = args.option(QStringLiteral("--category"));
            member = args.option(QStringLiteral("--member"));
            remark = args.option(QStringLiteral("--remark"));
        }
        openBookOption(args);
        noMoreArguments(args);

        if (postingKind) {
            Postings postings(m_dm, *postingKind);
            const PostingInput input{date, category, amount, account, member, remark};
            if (action == QLatin1String("add"))
                m_out << postings.save(input) << "\n";
            else if (action == QLatin1String("modify"))
                postings.modify(id, input);
            else if (action == QLatin1String("delete"))
                removeExisting(postings.row(id).has_value(), id, [&] { postings.remove(id); });
            else
                for (const Postings::Row &r : postings.rows())
                    printRow({QString::number(r.id), r.date, r.category, r.amount.toPlain(), r.account, r.member, r.remark});
            return;
        }
        Transfers transfers(m_dm);
        const TransferInput input{date, account, to, amount, member, remark};
        if (action == QLatin1String("add"))
            m_out << transfers.save(input) << "\n";
        else if (action == QLatin1String("modify"))
            transfers.modify(id, input);
        else if (action == QLatin1String("delete"))
            removeExisting(transfers.row(id).has_value(), id, [&] { transfers.remove(id); });
        else
            for (const Transfers::Row &r : transfers.rows())
                printRow({QString::number(r.id), r.date, r.source, r.destination, r.amount.toPlain(), r.member, r.remark});
    }

    static void removeExisting(bool exists, qint64 id, const std::function<void()> &remove)
    {
        if (!exists)
            throw CommandError{QStringLiteral("no such entry: %1").arg(id)};
        remove();
    }

    void log(Arguments &args)
    {
        openBookOption(args);
        noMoreArguments(args);
        Statement st = m_dm.db().prepare(QStringLiteral(
            "SELECT ID, theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE "
            "FROM UList WHERE BName = ? ORDER BY ID"));
        st.bind(1, m_values.CurrentBook);
        while (st.next())
            printRow({QString::number(st.integer(0)), st.text(1), st.text(2), st.text(3), st.money(4).toPlain(),
                      st.money(5).toPlain(), st.text(6), st.money(7).toPlain(), st.text(8), st.text(9), st.text(10),
                      QString::number(st.integer(11)), st.text(12)});
    }

    void check(Arguments &args)
    {
        openBookOption(args);
        noMoreArguments(args);
        const LedgerCheck result = LedgerCheck::run(m_dm.db(), m_values.CurrentBook);
        m_out << "quick_check\t" << result.quickCheck << "\n";
        for (const LedgerCheck::Drift &drift : result.drifts)
            printRow({drift.account, drift.balance.toPlain(), drift.logged.toPlain()});
        if (result.quickCheck != QLatin1String("ok"))
            throw CommandError{QStringLiteral("the database file does not pass quick_check")};
        if (!result.drifts.isEmpty())
            throw CommandError{QStringLiteral("%1 account(s) differ from their log").arg(result.drifts.size())};
    }

    ProgramFolder m_folder;
    QTextStream &m_out;
    RunTimeValues m_values;
    TfrmDM m_dm{m_values};
};

} // namespace

int runCli(const QStringList &rawArgs, const QString &defaultHome, QTextStream &out, QTextStream &err)
{
    try {
        QStringList list = rawArgs;
        QString home = defaultHome;
        if (!list.isEmpty() && list.first() == QLatin1String("--home")) {
            if (list.size() < 2)
                throw UsageError{QStringLiteral("--home needs a folder")};
            home = list.at(1);
            list.remove(0, 2);
        }
        Arguments args(list);
        if (args.isEmpty())
            throw UsageError{QStringLiteral("no command given")};
        Cli cli{ProgramFolder(home), out};
        return cli.run(args);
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
