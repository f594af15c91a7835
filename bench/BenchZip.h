#pragma once
// Zip files of the import benchmarks written and read through libarchive, beside the program's
// own archive code, so the packets a benchmark feeds in do not depend on what it measures.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <utility>
#include <vector>

inline void WriteZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    std::unique_ptr<archive, int (*)(archive *)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open_filename(a.get(), QFile::encodeName(path).constData());
    for (const auto &[name, data] : entries) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a.get(), e);
        archive_write_data(a.get(), data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a.get());
}

inline QByteArray Unzip(const QString &path, const QString &want)
{
    std::unique_ptr<archive, int (*)(archive *)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 65536);
    archive_entry *e;
    QByteArray out;
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        if (QString::fromUtf8(archive_entry_pathname(e)) != want) {
            archive_read_data_skip(a.get());
            continue;
        }
        char buf[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a.get(), buf, sizeof buf)) > 0)
            out.append(buf, n);
    }
    return out;
}
