#pragma once

#include <QString>

namespace orvalo {

// The folder that holds the executables; data, music, backups and updates live beside them.
class ProgramFolder
{
public:
    explicit ProgramFolder(QString root);
    // The program folder of a database at <root>/Data/db.hbq.
    static ProgramFolder ofDatabase(const QString &databasePath);

    QString root() const { return m_root; }
    QString path(const QString &relative) const;
    QString databasePath() const { return path(QStringLiteral("Data/db.hbq")); }
    QString soundPath() const { return path(QStringLiteral("Music/1.mp3")); }
    QString backupFolder() const { return path(QStringLiteral("Backup")); }
    QString updaterPath() const;

    // Makes the folder and any missing parents that only the owner may enter (books and their
    // copies live there); true when the folder is there afterwards.
    static bool makePrivateFolder(const QString &path);

    // Makes Data/db.hbq, empty, when there is none; false when it could not be written.
    bool createDatabase() const;
    // A folder just unpacked has no Data/ yet: its database is made at the first start. A Data/
    // folder without a database is a lost book, never silently replaced.
    bool isFresh() const;

    // Moves a newly downloaded updater into place and removes downloaded packages.
    void tidyUpdaterLeftovers() const;

private:
    QString m_root;
};

} // namespace orvalo
