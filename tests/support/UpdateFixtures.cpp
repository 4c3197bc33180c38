/*
 * Makes what an updater downloads: zip packages built in memory, their signatures, and descriptor
 * sections that point at them. ReleaseServer ties these together by serving a package and its
 * signature side by side under /files/, and its settings() carry the matching public key. A test
 * usually publishes a package, then passes section() text to describe().
 */
#include "tests/support/UpdateFixtures.h"

#include <QBuffer>
#include <zip.h>

namespace orvalo::test {

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close() releases the archive's hold on the source; this extra reference keeps the
    // finished bytes readable until zip_source_free().
    zip_source_keep(buffer);
    for (const ZipEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index;
        // A name ending in a slash becomes a directory, and its content is ignored.
        if (name.endsWith('/')) {
            index = zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip frees this copy itself (last argument 1), so it must come from malloc. At
            // least one byte is asked for, because malloc(0) may return null.
            auto *copy = static_cast<char *>(malloc(qMax<qsizetype>(e.content.size(), 1)));
            memcpy(copy, e.content.constData(), e.content.size());
            zip_source_t *source = zip_source_buffer(zip, copy, e.content.size(), 1);
            index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        // Unix modes sit in the upper 16 bits: permissions 0644, which is 0x1A4, become
        // 0x01A40000.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    // The archive is written into the buffer here, so its size can be read only afterwards.
    zip_close(zip);
    QByteArray bytes;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    bytes.resize(size);
    zip_source_read(buffer, bytes.data(), size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

QByteArray signBytes(const QByteArray &secretKey, const QString &name, const QString &date, const QByteArray &bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return update::PackageSignature::sign(secretKey, name, date, in);
}

ReleaseServer::ReleaseServer() = default;

update::UpdaterSettings ReleaseServer::settings(int stallMilliseconds) const
{
    update::UpdaterSettings s;
    s.server = QUrl(http.url(QStringLiteral("/")));
    s.publicKey = keys.publicKey;
    s.stallMilliseconds = stallMilliseconds;
    return s;
}

QString ReleaseServer::publish(const QString &name, const QString &date, const QByteArray &bytes, QString signedName,
                               QString signedDate, QByteArray secretKey)
{
    // Empty optional arguments mean the real name, date and key. Giving another value signs
    // something different from what is served, which makes a package whose signature does not
    // match.
    const QString path = QStringLiteral("/files/") + name;
    http.serve(path, bytes);
    http.serve(path + QStringLiteral(".sig"),
               signBytes(secretKey.isEmpty() ? keys.secretKey : secretKey,
                         signedName.isEmpty() ? name : signedName, signedDate.isEmpty() ? date : signedDate, bytes));
    return http.url(path);
}

void ReleaseServer::describe(const QByteArray &ini)
{
    http.serve(QStringLiteral("/qvx/update/update.html"), ini);
}

QByteArray ReleaseServer::section(const QString &name, const QString &date) const
{
    // One arg() call fills all places in a single pass, so a percent sign in the name is not taken
    // for a placeholder.
    return QStringLiteral("[%1]\r\nName=%1\r\nDate=%2\r\nSize=1 KB\r\nURL=%3\r\n")
        .arg(name, date, http.url(QStringLiteral("/files/") + name))
        .toUtf8();
}

} // namespace orvalo::test
