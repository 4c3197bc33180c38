#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvalo {

class TfrmDM;

// What the new-book forms gather.
struct NewBookRequest
{
    QString name;
    QString password;
    QString confirm;
    QString remark;
};

// How a later book fills one of its lists.
struct CopyGroup
{
    enum Choice { FromBook, Defaults, Empty };
    Choice choice;
    QString fromBook; // for FromBook
};

// The six lists of a later book, each with its choice (defaults as the form starts).
struct CopyOptions
{
    CopyGroup income{CopyGroup::Defaults, {}};
    CopyGroup expense{CopyGroup::Defaults, {}};
    CopyGroup investment{CopyGroup::Defaults, {}};
    CopyGroup family{CopyGroup::Empty, {}};
    CopyGroup accounts{CopyGroup::Empty, {}};
    CopyGroup contacts{CopyGroup::Empty, {}};
};

// Books of the database: creating, opening with a password, renaming, deleting.
// Refused input throws ValidationError with the field and the message to show.
class Books
{
public:
    explicit Books(TfrmDM &dm) : m_dm(dm) {}

    struct Row
    {
        QString name, created, remark;
    };
    // All books, newest first.
    QList<Row> newestFirst();
    QStringList names();
    int count();
    // "我家账簿" followed by the number of books, or alone when there is none.
    QString proposedName();

    // The first book becomes CurrentBook at once (the wizard's next steps add to it).
    void createFirstBook(const NewBookRequest &request, bool incomeDefaults, bool expenseDefaults,
                         bool investmentDefaults);
    void createBook(const NewBookRequest &request, const CopyOptions &options);

    struct Remembered
    {
        QString book;
        std::optional<QString> password; // when a password is remembered and can be read here
    };
    std::optional<Remembered> remembered();

    // Checks the password and sets CurrentBook, ListOrder, EntryOrder and DefaultItems.
    // A wrong password empties CurrentBook.
    void open(const QString &book, const QString &password, bool rememberBook, bool rememberPassword);

    // The same check and run-time values without touching what is remembered (scripts).
    void enter(const QString &book, const QString &password);

    void deleteBook(const QString &name);
    void rename(const QString &oldName, const QString &newName);
    void changePassword(const QString &oldPassword, const QString &newPassword, const QString &confirm);
    // Stores the open book's password hash as PasswordHash::hash made it ("" for no password): the
    // write of a password change, and what its replay runs with the hash the origin made.
    void storePasswordHash(const QString &hash);

    static const QStringList &defaultIncomeCategories();
    static const QStringList &defaultExpenseCategories();
    static const QStringList &defaultInvestmentCategories();

private:
    struct Entry
    {
        QString book, listOrder, entryOrder;
        bool legacyPlain;
    };
    Entry verify(const QString &book, const QString &password);
    void rehashLegacy(const Entry &entry, const QString &password);
    void setValues(const Entry &entry);
    void checkNewBook(const NewBookRequest &request);
    void insertBook(const NewBookRequest &request);
    void insertDefaults(const QString &book, const QString &table, const QString &nameColumn, const QStringList &names);
    void copyGroup(const QString &book, const CopyGroup &group, const QString &table, const QString &columns,
                   const QString &nameColumn, const QStringList &defaults);
    void logOpeningBalances(const QString &book);
    void insertDefaultItemsRow(const QString &book);

    TfrmDM &m_dm;
};

} // namespace orvalo
