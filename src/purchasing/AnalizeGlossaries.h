#pragma once
// The statements of the glossary analysis ("Анализ глоссариев"): for each record of a reference
// book, how many supplier price rows are registered to it and how many glossary entries it has;
// for the current record its glossary entries and price rows; and the server-side check of the
// normalised names.
//
// The five books of the window's list are goods, producers, certifying bodies, organisations
// and countries; only goods, producers and countries are analysed (the others answer
// NotImplementedText). Table and column names come only from the fixed glossary types; the
// record ID is bound.
#include "p2GlossaryUtils.h"

#include <QString>

class TAnalizeGlossaries
{
public:
    static const QString SpravSQL;
    static const QString GlossarySQL;
    static const QString CodesSQL;
    static const QString CheckSQL; // "select * from check_normalizenames for update"
    static const QString NotImplementedText;
    static const QString CheckLogCaption;

    // The book of the window's list entry 0..4 (an invalid index counts as 0).
    static TGlossaryTypes SpravType(int Index);
    // Goods, producers and countries are analysed.
    static bool Supported(TGlossaryTypes Type);
    // "1", "4 desc", "5 desc" for the sort entries 0..2 (an invalid index counts as 0).
    static QString OrderBy(int SortIndex);

    // The statements with their macros filled for a book.
    static QString SpravText(TGlossaryTypes Type, int SortIndex);
    static QString GlossaryText(TGlossaryTypes Type);
    static QString CodesText(TGlossaryTypes Type);
    // "select count(*) from <table>_GLOSSARY".
    static QString GlossaryCountText(TGlossaryTypes Type);
};
