#pragma once
// The rules of the code search dialog ("Поиск:"): the search word proposed from an outside
// name, the three search modes, the parameter names, the search statement and when it may be
// kept, the parameter values, and where the current row is placed after a search.
//
// Modes: start (the normalised name NAME_NORM starts with the text, the faster one), anywhere
// (upper(NAME) like "%text%", "%" a wildcard), word-start (goods only: every word of the text
// starts a word of the goods' normalised name, through GOODS_WORDS / GOODS_WORDS_REF).
// Table names come only from the fixed glossary types; every searched text is bound.
#include "p2GlossaryUtils.h"
#include "Variant.h"

#include <QStringList>
#include <functional>
#include <vector>

class DataSet;

// The mode numbers are those kept in the settings (key "DoFindOption" + type ordinal).
enum TFindCodeMode { fmStarting = 1, fmContaining = 2, fmWords = 3 };

// The proposed search word of an outside name: its first word (24 separators; "-" and "%" are
// none), a leading and a trailing character that is no letter or digit dropped, and a last
// vowel dropped from a word longer than 5 characters.
QString NormalizeSearchWord(const QString &Text);

class TFindCodeSearch
{
public:
    TGlossaryTypes Type = gtGoods;
    // The dialog belongs to a registration (else it works as for goods with the prefix "p_name").
    bool HasRegister = false;
    TFindCodeMode Mode = fmContaining;
    // The outside producer and country as the dialog shows them (they choose the order and the
    // placement of the current row).
    QString OutsideProducer;
    QString OutsideCountry;

    // The search text split by the mode; empty parts dropped.
    QStringList Parts(const QString &Text) const;
    // "p_name_goods" / "p_producer" / "p_certif" / "p_org" / "p_country" / "p_name".
    QString ParamPrefix() const;
    // The parameter of part Index: prefix, the index when above 0, "_" and st / cn / wo.
    QString ParamName(int Index) const;
    // The statement for that many parts.
    QString BuildSQL(int PartCount) const;
    // Whether a statement has exactly one parameter per part, each with the expected name.
    bool StatementFits(const QString &SQL, int PartCount) const;
    // Keeps the present statement when it fits the text, else builds it anew: true when built.
    bool Prepare(const QString &Text);
    const QString &SQL() const { return FSQL; }
    const QStringList &PreparedParts() const { return FParts; }
    // The parameter values of the prepared parts, by parameter name; word-start parts are first
    // normalised by NormalizeGoods (the database's goods normaliser).
    std::vector<std::pair<QString, Variant>> Values(const std::function<QString(const QString &)> &NormalizeGoods) const;

    // The row to make current after a search (from 0; -1: leave it): producers on the first row
    // whose name_country starts with the outside country; goods on the first whose name_producer
    // starts with the outside producer and whose name_country starts with the outside country
    // (an empty country matches only rows without country); case ignored.
    int PlaceRow(DataSet &Rows) const;

    // The search time "<seconds>c." of a search that took Ms milliseconds.
    static QString SpeedText(qint64 Ms);

private:
    QString FSQL;
    QStringList FParts;
};
