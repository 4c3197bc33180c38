/*
 * Maps a root folder, a household id and a device pseudonym to the paths of the sync layout, lists
 * the files found there, and reads and writes them. The path methods join strings without touching
 * the disk, and the deeper ones build on the shallower ones. The two listings take names from
 * ownFiles(), hold them against a strict pattern and get their numbers from the name alone,
 * without opening a file. write() checks the folders on the way to a path inside the household and
 * then hands the work to writeAtomically(), which can also be called directly for other paths.
 */
#include "sync/exchange/SyncFolder.h"

#include "core/platform/Platform.h"
#include "sync/logic/OpId.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

// The id becomes lower-case hex, two digits a byte, so a 16-byte id gives the 32 digits that
// households() in SyncHousehold.cpp looks for.
SyncFolder::SyncFolder(const QString &root, const QByteArray &householdId)
    : m_household(QDir(householdsFolder(root)).filePath(QString::fromLatin1(householdId.toHex())))
{
}

QString SyncFolder::householdsFolder(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("orvalo-sync"));
}

QString SyncFolder::householdKeyPath() const
{
    return QDir(m_household).filePath(QStringLiteral("household.key"));
}

QString SyncFolder::genesisFolder() const
{
    return QDir(m_household).filePath(QStringLiteral("genesis"));
}

// The op id is in the name so that a joining device can read it back: join() turns the 26 hex
// digits into 13 bytes again.
QString SyncFolder::genesisPath(const OpId &op) const
{
    return QDir(genesisFolder()).filePath(QString::fromLatin1(op.toBytes().toHex()) + QStringLiteral(".snap"));
}

QString SyncFolder::devicesFolder() const
{
    return QDir(m_household).filePath(QStringLiteral("dev"));
}

QString SyncFolder::deviceFolder(const QString &pseudonym) const
{
    return QDir(devicesFolder()).filePath(pseudonym);
}

QString SyncFolder::deviceRecordPath(const QString &pseudonym) const
{
    return QDir(deviceFolder(pseudonym)).filePath(QStringLiteral("device"));
}

QString SyncFolder::admitFolder(const QString &pseudonym) const
{
    return QDir(deviceFolder(pseudonym)).filePath(QStringLiteral("admit"));
}

QString SyncFolder::ackPath(const QString &pseudonym) const
{
    return QDir(deviceFolder(pseudonym)).filePath(QStringLiteral("ack"));
}

QString SyncFolder::namePath(const QString &pseudonym) const
{
    return QDir(deviceFolder(pseudonym)).filePath(QStringLiteral("name"));
}

// Plain decimal without padding: (1, 40) gives "1-40.seg". segments() takes no number that is 0 or
// longer than 13 digits, so a file named with one would not be listed.
QString SyncFolder::segmentName(quint64 first, quint64 last)
{
    return QStringLiteral("%1-%2.seg").arg(first).arg(last);
}

QString SyncFolder::checkpointName(qint64 ops)
{
    return QStringLiteral("checkpoint-%1.snap").arg(ops);
}

std::vector<SyncFolder::CheckpointFile> SyncFolder::checkpoints(const QString &pseudonym) const
{
    // At most 13 digits without a leading zero, so toLongLong() cannot overflow and one count has
    // one spelling.
    static const QRegularExpression shape(QStringLiteral("^checkpoint-([1-9][0-9]{0,12})\\.snap$"));
    std::vector<CheckpointFile> found;
    const QString folder = deviceFolder(pseudonym);
    for (const QString &name : ownFiles(folder))
        if (const auto m = shape.match(name); m.hasMatch())
            found.push_back({.ops = m.captured(1).toLongLong(), .path = QDir(folder).filePath(name)});
    // Sorted by number, since by name "checkpoint-1000" would come before "checkpoint-900". join()
    // in SyncHousehold.cpp relies on the falling order to stop early.
    std::sort(found.begin(), found.end(), [](const CheckpointFile &a, const CheckpointFile &b) { return a.ops > b.ops; });
    return found;
}

bool SyncFolder::isStray(const QString &name)
{
    // Syncthing's conflict copies and temporary names, ours (".name.tmp-…") and any hidden file.
    return name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".sync-conflict-"))
        || name.contains(QLatin1String(".tmp"));
}

QStringList SyncFolder::ownFiles(const QString &folder)
{
    QStringList names;
    // Hidden lets in a file that carries Windows' hidden attribute under an ordinary name; dot
    // names are then dropped by isStray(). A folder that does not exist gives an empty list.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (!isStray(name))
            names << name;
    return names;
}

std::vector<SyncFolder::SegmentFile> SyncFolder::segments(const QString &pseudonym) const
{
    static const QRegularExpression shape(QStringLiteral("^([1-9][0-9]{0,12})-([1-9][0-9]{0,12})\\.seg$"));
    std::vector<SegmentFile> found;
    const QString folder = deviceFolder(pseudonym);
    for (const QString &name : ownFiles(folder)) {
        const auto m = shape.match(name);
        if (!m.hasMatch())
            continue;
        const SegmentFile file{.first = m.captured(1).toULongLong(), .last = m.captured(2).toULongLong(),
                               .path = QDir(folder).filePath(name)};
        // A name such as "9-3.seg" fits the pattern but describes no range, so it is dropped.
        if (file.last >= file.first)
            found.push_back(file);
    }
    // Files with the same start are ordered by their end, which decides the one lastOfRun() picks:
    // the shorter.
    std::sort(found.begin(), found.end(), [](const SegmentFile &a, const SegmentFile &b) {
        return std::pair(a.first, a.last) < std::pair(b.first, b.last);
    });
    return found;
}

// Walks the sorted files and takes one only when it starts right after the last one taken,
// beginning at 1. With 1-5, 6-9 and 12-15 the answer is 6-9, because 10 is missing. With 1-5, 1-9
// and 6-9 it takes 1-5, passes over 1-9 and ends at 6-9.
std::optional<SyncFolder::SegmentFile> SyncFolder::lastOfRun(const QString &pseudonym) const
{
    std::optional<SegmentFile> last;
    for (const SegmentFile &file : segments(pseudonym))
        if (file.first == (last ? last->last : 0) + 1)
            last = file;
    return last;
}

// Returns false in one case: Keep was asked for and something is at the path already. Other
// failures throw, after an attempt to remove the temporary file.
bool SyncFolder::writeAtomically(const QString &path, const QByteArray &bytes, Existing existing)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw std::runtime_error("cannot make the folder " + target.absolutePath().toStdString());
    // A random tag keeps two writers of the same target from sharing a temporary file. The leading
    // dot and ".tmp-" make isStray() skip one that a crash leaves behind.
    unsigned char tag[6];
    randombytes_buf(tag, sizeof tag);
    const QString temporary = target.dir().filePath(
        QLatin1Char('.') + target.fileName() + QStringLiteral(".tmp-")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(tag), sizeof tag).toHex()));
    {
        // The contents go to disk before the rename, or a crash could leave the real name on an
        // incomplete file. The inner block closes the file first, as Windows may refuse to move an
        // open one.
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size()
            || !platform::flushToDisk(out)) {
            out.remove();
            throw std::runtime_error("cannot write " + temporary.toStdString());
        }
    }
    // The move itself decides whether the name is free. anythingAt() is asked only after it
    // failed, to tell a taken name from a real error.
    const bool moved = existing == Existing::Replace ? platform::moveReplacing(temporary, path)
                                                     : platform::moveWithoutReplacing(temporary, path);
    if (!moved) {
        QFile::remove(temporary);
        if (existing == Existing::Keep && platform::anythingAt(path))
            return false;
        throw std::runtime_error("cannot put " + path.toStdString() + " in place");
    }
    // The new name is an entry of the folder, which flushing the file does not cover.
    platform::flushPathToDisk(target.absolutePath());
    return true;
}

bool SyncFolder::write(const QString &path, const QByteArray &bytes, Existing existing) const
{
    // For <household>/dev/ab/ack this gives "dev/ab". On Windows a path on another drive has no
    // relative form and comes back absolute, hence the second test.
    const QString relative = QDir(m_household).relativeFilePath(QFileInfo(path).absolutePath());
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        throw std::invalid_argument("a path outside the household's folder");
    // The check starts at orvalo-sync, so the folder the user picked may itself be reached through
    // a link.
    QString at = QFileInfo(m_household).absolutePath(); // orvalo-sync/
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.prepend(QFileInfo(m_household).fileName());
    // Each turn tests the folder reached so far and then steps down, which leaves the deepest one
    // for the test after the loop. A folder that does not exist yet passes and is made by
    // writeAtomically().
    for (const QString &part : parts) {
        if (QFileInfo(at).isSymLink())
            throw std::runtime_error("the sync folder holds a link where a folder belongs: " + at.toStdString());
        at = QDir(at).filePath(part);
    }
    if (QFileInfo(at).isSymLink())
        throw std::runtime_error("the sync folder holds a link where a folder belongs: " + at.toStdString());
    return writeAtomically(path, bytes, existing);
}

// A file larger than maxSize also gives nothing and is not loaded; one of exactly maxSize is read.
// An empty file gives an empty array, which differs from nothing.
std::optional<QByteArray> SyncFolder::read(const QString &path, qsizetype maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return std::nullopt;
    return file.readAll();
}

} // namespace orvalo::sync
