#include "update/logic/PackageArchive.h"

#include "core/platform/Platform.h"
#include "update/logic/UnixMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <memory>
#include <optional>
#include <zip.h>

namespace orvalo::update {

namespace {

const QLatin1String StagingSuffix(".orvalo-new");

struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct EntryCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

struct Entry
{
    zip_uint64_t index;
    QString path; // relative, with "/" between components
    bool directory;
    QFile::Permissions permissions;
    qint64 size;
};

QString unsafe(const QString &name)
{
    return QStringLiteral("含有不安全的文件 %1").arg(name);
}

// A component as Windows resolves it: no stream after a colon, no trailing dots or spaces, any case.
QString resolvedComponent(const QString &part)
{
    QString name = part.section(u':', 0, 0);
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    return name.toCaseFolded();
}

// The household's books and their copies are no package's business: nothing under Data/ or Backup/,
// and no file or folder named like a book, its journal or a copy of it (*.hbq*), is ever written.
bool isProtected(const QStringList &parts)
{
    const QString top = resolvedComponent(parts.first());
    if (top == QLatin1String("data") || top == QLatin1String("backup"))
        return true;
    return std::any_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.contains(QLatin1String(".hbq"), Qt::CaseInsensitive);
    });
}

// The relative path of an entry name, or nothing when it could leave the destination or reach the
// household's data.
std::optional<QString> safePath(const QString &name, bool &directory)
{
    QString n = name;
    n.replace(u'\\', u'/'); // some packers write Windows separators
    directory = n.endsWith(u'/');
    if (n.isEmpty() || n.startsWith(u'/') || (n.size() >= 2 && n.at(1) == u':'))
        return std::nullopt;
    QStringList parts = n.split(u'/');
    if (directory)
        parts.removeLast();
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    if (parts.last().endsWith(StagingSuffix)) // would collide with another entry's staging file
        return std::nullopt;
    if (isProtected(parts))
        return std::nullopt;
    return parts.join(u'/');
}

QFile::Permissions permissionsOf(quint32 mode)
{
    using namespace UnixMode;
    // Only the rwx bits travel; the owner always reads and writes what was unpacked.
    static constexpr std::pair<quint32, QFile::Permission> bits[] = {
        {OwnerRead, QFile::ReadOwner}, {OwnerWrite, QFile::WriteOwner}, {OwnerExecute, QFile::ExeOwner},
        {GroupRead, QFile::ReadGroup}, {GroupWrite, QFile::WriteGroup}, {GroupExecute, QFile::ExeGroup},
        {OtherRead, QFile::ReadOther}, {OtherWrite, QFile::WriteOther}, {OtherExecute, QFile::ExeOther},
    };
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    for (const auto &[bit, perm] : bits)
        if (mode & bit)
            p |= perm;
    if (p & QFile::ExeOwner)
        p |= QFile::ExeUser;
    return p;
}

// Reads and checks the table of contents; a problem when the package must be refused.
QString readEntries(zip_t *zip, const UnpackLimits &limits, QList<Entry> &entries)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > limits.maxEntries)
        return QStringLiteral("文件太多");
    qint64 total = 0;
    QSet<QString> seen;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return QStringLiteral("已损坏");
        const QString name = QString::fromUtf8(st.name);
        bool directory = false;
        const std::optional<QString> path = safePath(name, directory);
        if (!path)
            return unsafe(name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("含有加密的文件 %1").arg(name);

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, i, 0, &opsys, &attributes) != 0)
            return QStringLiteral("已损坏");
        quint32 mode = directory ? 0755 : 0644;
        if (opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
            mode = attributes >> 16;
            const quint32 type = mode & UnixMode::TypeMask;
            if (type == UnixMode::Folder)
                directory = true;
            else if (type != UnixMode::File && type != 0)
                return unsafe(name); // symbolic links, devices, pipes, sockets
        }
        if (!directory && (qint64(st.size) > limits.maxFileBytes || (total += qint64(st.size)) > limits.maxTotalBytes))
            return QStringLiteral("过大");
        if (seen.contains(*path))
            return QStringLiteral("含有重复的文件 %1").arg(name);
        seen.insert(*path);
        entries.append({i, *path, directory, permissionsOf(mode), qint64(st.size)});
    }
    return {};
}

bool syncAndClose(QFile &file)
{
    const bool flushed = platform::flushToDisk(file);
    file.close();
    return flushed && file.error() == QFile::NoError;
}

// Writes the entry's bytes to the staging file; false when they are damaged or exceed the declared size.
bool stage(zip_t *zip, const Entry &entry, const QString &staging)
{
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(zip, entry.index, 0));
    if (!in)
        return false;
    QFile out(staging);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), chunk.data(), chunk.size());
        if (got < 0) // a damaged entry, or its checksum did not match
            return false;
        if (got == 0)
            break;
        written += got;
        if (written > entry.size || out.write(chunk.constData(), got) != got)
            return false;
    }
    return written == entry.size && syncAndClose(out) && out.setPermissions(entry.permissions);
}

// Where the system would put a path: the real path (links resolved) of its deepest part that exists
// (what is still to be made under it can hold no link).
QString realPlace(const QString &path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    return QFileInfo(existing).canonicalFilePath();
}

// True when the entry's target, or the folder it would be made in, lies inside the destination
// whatever links stand in the destination already (a link that points nowhere is not followed).
bool landsInside(const QDir &dest, const Entry &entry)
{
    const QString root = realPlace(dest.absolutePath()); // a folder not made yet has no links in it
    const QString place = realPlace(dest.filePath(entry.path));
    return !root.isEmpty() && !place.isEmpty() && (place == root || place.startsWith(root + QLatin1Char('/')));
}

} // namespace

UnpackResult unpackPackage(const QString &zipPath, const QString &destination, const QString &replacedWithoutAsking,
                           const std::function<ReplaceAnswer(const QString &)> &ask, const UnpackLimits &limits)
{
    UnpackResult result;
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(
        zip_open(platform::zipPath(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        result.problem = QStringLiteral("已损坏");
        return result;
    }
    QList<Entry> entries;
    result.problem = readEntries(zip.get(), limits, entries);
    if (!result.problem.isEmpty())
        return result;

    const QDir dest(destination);
    for (const Entry &entry : entries)
        if (!landsInside(dest, entry)) {
            result.problem = QStringLiteral("的文件 %1 会经链接写到程序文件夹之外").arg(entry.path);
            return result;
        }
    // Decide about existing files before anything is written.
    QList<const Entry *> chosen;
    std::optional<bool> forAll;
    for (const Entry &entry : entries) {
        if (entry.directory)
            continue;
        const QFileInfo target(dest.filePath(entry.path));
        if (target.isDir() && !target.isSymLink()) {
            result.problem = QStringLiteral("无法替换文件夹 %1").arg(entry.path);
            return result;
        }
        bool replace = true;
        if (target.exists() && entry.path != replacedWithoutAsking) {
            if (!forAll) {
                switch (ask(entry.path)) {
                case ReplaceAnswer::Yes: replace = true; break;
                case ReplaceAnswer::No: replace = false; break;
                case ReplaceAnswer::YesToAll: forAll = true; break;
                case ReplaceAnswer::NoToAll: forAll = false; break;
                }
            }
            if (forAll)
                replace = *forAll;
        }
        if (replace)
            chosen.append(&entry);
    }

    QStringList staged;
    auto discard = [&] {
        for (const QString &file : staged)
            QFile::remove(file);
    };
    for (const Entry &entry : entries)
        if (entry.directory && !dest.mkpath(entry.path)) {
            result.problem = QStringLiteral("无法创建文件夹 %1").arg(entry.path);
            return result;
        }
    for (const Entry *entry : chosen) {
        const QString target = dest.filePath(entry->path);
        const QString staging = target + StagingSuffix;
        if (!dest.mkpath(QFileInfo(entry->path).path())) {
            discard();
            result.problem = QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(entry->path).path());
            return result;
        }
        QFile::remove(staging); // left by an update that was killed
        staged << staging;
        if (!stage(zip.get(), *entry, staging)) {
            discard();
            result.problem = QStringLiteral("中的文件 %1 已损坏或无法写入").arg(entry->path);
            return result;
        }
    }
    // All written: now each replaces its target in one step.
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const QString target = dest.filePath(chosen[i]->path);
        if (!platform::moveReplacing(staged[i], target)) {
            for (qsizetype j = i; j < staged.size(); ++j)
                QFile::remove(staged[j]);
            result.problem = QStringLiteral("的文件 %1 无法替换").arg(chosen[i]->path);
            return result;
        }
        result.written << chosen[i]->path;
    }
    result.ok = true;
    return result;
}

} // namespace orvalo::update
