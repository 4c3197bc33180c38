#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace orvalo::sync {

struct OpId;

// The household's part of the folder the user picked, <folder>/orvalo-sync/<household-id>/:
//   household.key                       the wrapped household key
//   genesis/<op-id>.snap                the book as genesis left it, sealed
//   dev/<pseudonym>/<first>-<last>.seg  a device's sealed ops, immutable
//   dev/<pseudonym>/device              the device's own signed record (its id and public key)
//   dev/<pseudonym>/admit/<pseudonym>   the devices it admitted, signed by it
//   dev/<pseudonym>/ack                 what the device holds, and its chain head
//   dev/<pseudonym>/name                the name the household knows the computer by
//   dev/<pseudonym>/checkpoint-<n>.snap the book with its n ops, once every device held all of them
// Every path has one writer, the device whose folder it is in (household.key and genesis: the first).
class SyncFolder
{
public:
    // root: the folder the user picked.
    SyncFolder(const QString &root, const QByteArray &householdId);

    static QString householdsFolder(const QString &root);
    QString householdPath() const { return m_household; }
    QString householdKeyPath() const;
    QString genesisFolder() const;
    QString genesisPath(const OpId &op) const;
    QString devicesFolder() const;
    QString deviceFolder(const QString &pseudonym) const;
    QString deviceRecordPath(const QString &pseudonym) const;
    QString admitFolder(const QString &pseudonym) const;
    QString ackPath(const QString &pseudonym) const;
    // The name its household calls the device by, sealed and signed by it.
    QString namePath(const QString &pseudonym) const;
    static QString segmentName(quint64 first, quint64 last);
    static QString checkpointName(qint64 ops);

    struct CheckpointFile
    {
        qint64 ops = 0;
        QString path;
    };
    // A device's checkpoints, the one holding the most ops first.
    std::vector<CheckpointFile> checkpoints(const QString &pseudonym) const;

    struct SegmentFile
    {
        quint64 first = 0;
        quint64 last = 0;
        QString path;
    };
    // A device's segment files by first seq; conflict copies, temporary and other names are left out.
    std::vector<SegmentFile> segments(const QString &pseudonym) const;
    // The last file of the device's unbroken run of segments from seq 1 (an overlapping file is passed
    // over); none when its first segment is not there.
    std::optional<SegmentFile> lastOfRun(const QString &pseudonym) const;
    // The names in a folder that may be the program's own files: no conflict copy, no temporary name.
    static QStringList ownFiles(const QString &folder);
    static bool isStray(const QString &name);

    // Writes under a temporary name beside the file, puts it on the disk and renames it into place,
    // so a reader or a sync program never sees half a file under the real name. An immutable file
    // (a segment, a device's record, the genesis snapshot, household.key) is never replaced: Keep
    // leaves one that is there already and returns false.
    enum class Existing { Replace, Keep };
    static bool writeAtomically(const QString &path, const QByteArray &bytes, Existing existing);
    // writeAtomically() at a path inside the household's folder, refused (std::runtime_error) when a
    // folder on the way there is a link: the folder is shared, and a link planted in it must not send
    // this device's files elsewhere.
    bool write(const QString &path, const QByteArray &bytes, Existing existing) const;
    // The file's bytes, or nothing when it is not there or cannot be read.
    static std::optional<QByteArray> read(const QString &path, qsizetype maxSize);

private:
    QString m_household;
};

} // namespace orvalo::sync
