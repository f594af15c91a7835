#pragma once
// Shared pieces of the transfer benchmarks: the best time of three runs, and the bare libcurl
// download of an address into a file that the program's clients are measured against.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <cstdio>
#include <curl/curl.h>

template <class F> qint64 BestOfThree(F f)
{
    qint64 b = -1;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        const qint64 ms = t.elapsed();
        if (b < 0 || ms < b)
            b = ms;
    }
    return b;
}

inline size_t BareWriteToFile(char *d, size_t s, size_t n, void *f) { return fwrite(d, s, n, static_cast<FILE *>(f)); }

inline void BareCurlDownload(const QString &url, const QString &file)
{
    FILE *f = fopen(QFile::encodeName(file).constData(), "wb");
    CURL *c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &BareWriteToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    fclose(f);
}
