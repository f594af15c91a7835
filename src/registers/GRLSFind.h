#pragma once
// The search in the state drug register site: the request addresses and the readers of its
// list and detail pages. The readers are pure functions over the page text: they look only for
// the page markers below, never run or load anything from the page, and decode HTML character
// references in the texts they take (the registration number is taken as it stands).
//
// List page: the error span gives an information result; a page without the count span is not
// recognised; page 1 must carry "Найдено:" and a number above 0 in that span. Each record row
// gives ID, name, MNN, form, holder, country, number and three dates ("&nbsp;" or empty: no
// date). A record whose end date lies before today is read but not kept when only valid
// certificates are asked for.
//
// Detail page: forms with their packages (one row per package) and production sites (four
// cells after a skipped one); a missing marker or cell stops the reading with its number
// ("Получен нераспозанный результат(N)"), keeping the rows read before it.
#include "DateTime.h"

#include <QList>
#include <QString>

struct TGRLSSearchParams
{
    QString Name, MNN, Form, FirmName, Producer, Country, Reg;
    bool Empty() const;
};

// The list address; PageNum above 0 replaces the page placeholder ":P_NUM", 0 keeps it. Every
// value is trimmed and percent-encoded. Empty when no search field is filled.
QString GRLSListURL(const QString &Base, const TGRLSSearchParams &Params, int PageNum);
QString GRLSListURLForPage(const QString &URL, int PageNum);
QString GRLSDetailURL(const QString &Base, const QString &ID);

struct TGRLSRecord
{
    QString ID, NAME, MNN, FORM, NAME_OWNER, NAME_COUNTRY, REG_NUMBER;
    DateTime DATE_REGISTRY = 0, DATE_END = 0, DATE_NEW = 0; // 0: no date
};

struct TGRLSListPage
{
    enum Kind { Records, Information, Unknown };
    Kind Result = Records;
    QString InfoResult, InfoResultHeader, WarningResult;
    int Found = 0;                 // page 1 only
    int Read = 0;                  // records read on this page, kept or not
    QList<TGRLSRecord> Kept;
};
TGRLSListPage ParseGRLSListPage(const QString &Page, bool FirstPage, bool OnlyEnabled, DateTime Today);

struct TGRLSFormRow
{
    QString LekForm, Doze, Upak;
};
struct TGRLSSiteRow
{
    QString ProducerType, Name, Address, Country;
};
struct TGRLSDetail
{
    QList<TGRLSFormRow> Forms;
    QList<TGRLSSiteRow> Sites;
    int ErrorNumber = 0;           // 0: read to the end
    QString ErrorText() const;     // "Получен нераспозанный результат(N)"
};
TGRLSDetail ParseGRLSDetailPage(const QString &Page);
