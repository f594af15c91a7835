#pragma once
// The filters of the banks list and the producers list, put into the list select as macros of
// its main WHERE clause (each written once however often the list refreshes), with the typed
// values bound as parameters, and the lists' filter strings both ways.
//
// Banks: the BIK and the correspondent account, each exactly (bik_filter / Corr_filter) or,
// with "Похожее", as a part (bik1_filter / Corr1_filter, the value "%text%"); an empty text
// drops both macros of its field.
// Producers: "Только головные предприятия" (OnlyIsParent); the country by the chosen element's
// ID (country_filter) or, typed without a choice, by country names containing the text
// (country1_filter); an empty country text drops both.
#include "RefListQuery.h"

struct TBanksListFilter
{
    QString BIK;
    bool BIKLike = false;
    QString Corr;
    bool CorrLike = false;
};

void ApplyBanksListFilters(TRefListQuery &Query, const TBanksListFilter &Filter);
// Three lines joined by CR LF: the search text, the BIK text, the correspondent account text.
QString BanksFilterString(const QString &SearchText, const TBanksListFilter &Filter);
// The texts of a filter string (missing lines empty); the check boxes are not in it.
TBanksListFilter BanksFilterFromString(const QString &Value, QString *SearchText = nullptr);

struct TProducersListFilter
{
    bool OnlyIsParent = false;
    qint64 CountryID = 0;
    QString CountryText;
};

void ApplyProducersListFilters(TRefListQuery &Query, const TProducersListFilter &Filter);
// Four lines joined by CR LF: the search text, "-1" or "0" for the head-enterprise box, the
// country ID, the country text.
QString ProducersFilterString(const QString &SearchText, const TProducersListFilter &Filter);
// The lines of a filter string (the window takes the country text only when the ID names no
// country).
TProducersListFilter ProducersFilterFromString(const QString &Value, QString *SearchText = nullptr);
