/*
 * Finds codes for goods and producers that have none, working either from the shortage list's own
 * lines or from price rows with similar names, and can also just count such price rows. The three
 * runs share one course: raise Infunction, disable the list's controls, walk the lines and leave
 * through finish(), on an exception too. RequestClose() lowers the flag, and stopped(), polled
 * inside the loops, notices it and ends the run early. Lines posted before a stop are not undone
 * here.
 */
#include "ShortageRegistration.h"

#include "FbOneCall.h"
#include "FbStatement.h"
#include "FindCodeQuery.h"
#include "MemDataSet.h"
#include "ShortageList.h"
#include "UibHelpers.h"
#include "p2RegisterUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

namespace {

const QString kStopped = QStringLiteral("Операция остановлена.");

} // namespace

// TShortageList cannot be copied, so FList refers to the caller's list, which must outlive this
// object.
TShortageRegistration::TShortageRegistration(TShortageList &list, fb::Database *db, TxpRegister &registrar)
    : FList(list), FDB(db), FReg(registrar)
{
}

// Upper case matters because the result is compared through "name_idx starting", and STARTING in
// Firebird is case-sensitive.
QString TShortageRegistration::SearchWord(const QString &name) { return NormalizeSearchWord(name).toUpper(); }

// True means nothing is running and closing may go ahead. During a run it returns false and only
// lowers the flag; the loop ends at its next stopped() call, so the caller has to ask again later.
bool TShortageRegistration::RequestClose()
{
    if (!Infunction)
        return true;
    Infunction = false;
    CreateHintC(QStringLiteral("Остановка процедуры"));
    return false;
}

bool TShortageRegistration::stopped()
{
    // OnStep runs before the flag is read, so a RequestClose() made from inside it takes effect on
    // this very step.
    if (OnStep)
        OnStep();
    if (Infunction)
        return false;
    CreateHintI(kStopped);
    return true;
}

void TShortageRegistration::finish()
{
    Infunction = false;
    // An exception can arrive before DisableControls() was reached, so the state is checked to
    // keep the enable and disable calls paired.
    if (FList.CDSExtDefect.ControlsDisabled())
        FList.CDSExtDefect.EnableControls();
    FList.Open();
}

// Asks the registrar about lines lacking the chosen code and returns how many received one. With
// riProducers that code is ID_PRODUCERS, otherwise ID_GOODS.
int TShortageRegistration::RegisterLines(TLineItem item)
{
    MemDataSet &l = FList.CDSExtDefect;
    if (!FList.Active())
        return 0;
    Infunction = true;
    int qualifying = 0, changed = 0;
    try {
        TMyWait wait(QStringLiteral("Идет проверка кодов справочников"));
        wait.ShowProgress();
        wait.SetProgressBounds(0, l.RecordCount());
        l.DisableControls();
        FReg.RegisterType = item == riProducers ? gtProducer : gtGoods;
        FReg.NoDialog = false;
        auto text = [&](const char *n) { return l.FieldByName(QLatin1String(n))->AsString(); };
        for (l.First(); !l.Eof(); l.Next()) {
            wait.IncProgress();
            if (stopped())
                break;
            const char *codeField = item == riProducers ? "ID_PRODUCERS" : "ID_GOODS";
            Field *code = l.FieldByName(QLatin1String(codeField));
            // Zero counts as no code, just like null.
            if (!code->IsNull() && code->AsLargeInt() != 0)
                continue;
            ++qualifying;
            if (item == riProducers) {
                // The registrar keeps its fields between calls, so the goods name is emptied lest
                // an earlier one go along with a producer.
                FReg.NameValue.clear();
                FReg.NameProducerValue = text("NAME_PRODUCER");
                FReg.NameCountryVAlue = text("NAME_COUNTRY");
            } else {
                FReg.NameValue = text("NAME");
                FReg.NDSValue = text("NDS");
                FReg.PriceValue = text("PRICE");
                FReg.BarcodeValue = text("BARCODE");
                FReg.NameProducerValue = item == riGoodsAndProducers ? text("NAME_PRODUCER") : QString();
                FReg.NameCountryVAlue = item == riGoodsAndProducers ? text("NAME_COUNTRY") : QString();
            }
            const REGresult r = FReg.Registration();
            // A stop from the registrar ends the whole run, whereas any other result but rgOk
            // leaves this line unchanged and moves on.
            if (r == rgStop) {
                Infunction = false;
                CreateHintI(kStopped);
                break;
            }
            // toLongLong() gives 0 for an empty or non-numeric code, which the next check rejects.
            const qint64 id = FReg.ResultCode.toLongLong();
            if (r == rgOk && id != 0) {
                l.Edit();
                if (item == riProducers) {
                    l.FieldByName(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(id);
                } else {
                    l.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(id);
                    // The producer is taken from the goods record just assigned, so the two codes
                    // on the line agree.
                    l.FieldByName(QStringLiteral("ID_PRODUCERS"))
                        ->SetValue(uib::UIBQueryValueDB(QStringLiteral("select id_producers from goods where id = :id"), {id}, FDB));
                }
                l.Post();
                ++changed;
            }
            // With 10 lines, 4 of them without a code and 3 registered, the last text shows 4 and
            // 3.
            wait.SetAdvancedText(QStringLiteral("Не зарегистрировано %1 позиций,  изменено %2").arg(qualifying).arg(changed));
        }
    } catch (...) {
        finish();
        throw;
    }
    // The wait object has already gone out of scope here, so the list is reopened after it is
    // destroyed.
    finish();
    return changed;
}

// Stores in NOT_REG_COUNT how many price rows without goods match each line's search word, and
// returns the sum, which is partial after a stop.
qint64 TShortageRegistration::AnalyzeSimilar()
{
    MemDataSet &l = FList.CDSExtDefect;
    if (!FList.Active())
        return 0;
    Infunction = true;
    qint64 total = 0;
    bool stop = false;
    try {
        TMyWait wait(QStringLiteral("Идет анализ данных в прайс-листах с похожими наименованиями"));
        wait.ShowProgress();
        wait.SetProgressBounds(0, l.RecordCount());
        l.DisableControls();
        fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(QStringLiteral("select count(*) from prices_rows where id_goods is null and name_idx starting :name"));
            QString previous;
            bool first = true;
            for (l.First(); !l.Eof(); l.Next()) {
                wait.IncProgress();
                if (stopped()) {
                    stop = true;
                    // Leaves only the callback; the stop flag then suppresses the summary below.
                    return;
                }
                const QString word = SearchWord(l.FieldByName(QStringLiteral("NAME"))->AsString());
                qint64 count = 0;
                // Neighbouring lines with the same word are counted once, on the first of them.
                // Words A, A, B with 5 and 2 matching rows store 5, 0, 2 and total 7. The first
                // flag forces a query even when the opening word is empty and so equals the
                // initial previous.
                if (first || word != previous) {
                    q.SetParam(0, Variant(word));
                    q.Execute();
                    count = q.Value(0).toInt64();
                    // The cursor is closed so that the same statement can be executed again with
                    // the next word.
                    q.closeCursor();
                    total += count;
                }
                first = false;
                previous = word;
                l.Edit();
                l.FieldByName(QStringLiteral("NOT_REG_COUNT"))->SetAsInteger(int(count));
                l.Post();
            }
        });
    } catch (...) {
        finish();
        throw;
    }
    if (!stop) {
        QString text = QStringLiteral("Найдено всего %1 незарегистрированных похожих наименований товаров в прайс-листах.").arg(total);
        if (!NotRegCountCaption.isEmpty())
            text += QStringLiteral(" Данные по каждой строке - в колонке \"") + NotRegCountCaption + QLatin1Char('"');
        CreateHintI(text, QStringLiteral("Анализ незарегистрированных похожих товаров"), 20);
    }
    finish();
    return total;
}

// Unlike the other two runs, this one starts at the current line and goes down to the end. It
// returns the number of price rows registered, not of list lines.
int TShortageRegistration::RegisterPriceRows(bool withProducers)
{
    MemDataSet &l = FList.CDSExtDefect;
    if (!FList.Active() || l.IsEmpty())
        return 0;
    Infunction = true;
    int changed = 0;
    try {
        TMyWait wait(QStringLiteral("Идет регистрация товаров в прайс-листах с похожими наименованиями"));
        l.DisableControls();
        FReg.RegisterType = gtGoods;
        FReg.NoDialog = false;
        const int count = l.RecordCount();
        bool stop = false;
        for (int line = l.RecNo(); !l.Eof() && !stop; l.Next(), ++line) {
            const QString word = SearchWord(l.FieldByName(QStringLiteral("NAME"))->AsString());
            // The matches are copied into memory first, so registration and the updates below run
            // outside the reading transaction's callback.
            MemDataSet rows;
            fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
                fb::ReadQuery(&rows, tr,
                              QStringLiteral("select id, name_original, name_producer_original, name_country_original, nds, "
                                             "place_cap, price, barcode from prices_rows where id_goods is null and name_idx starting :name"),
                              {Variant(word)});
            });
            const int found = rows.RecordCount();
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (stopped()) {
                    stop = true;
                    break;
                }
                wait.SetText(QStringLiteral("Позиция: %1:%2 Слово: %3 : %4 позиций,  изменено %5")
                                 .arg(line).arg(count).arg(word).arg(found).arg(changed));
                auto v = [&](const char *n) { return rows.FieldByName(QLatin1String(n))->AsString(); };
                FReg.NameValue = v("NAME_ORIGINAL");
                FReg.NameProducerValue = withProducers ? v("NAME_PRODUCER_ORIGINAL") : QString();
                FReg.NameCountryVAlue = withProducers ? v("NAME_COUNTRY_ORIGINAL") : QString();
                FReg.NDSValue = v("NDS");
                FReg.PlaceCapValue = v("PLACE_CAP");
                FReg.PriceValue = v("PRICE");
                FReg.BarcodeValue = v("BARCODE");
                const REGresult r = FReg.Registration();
                if (r == rgStop) {
                    Infunction = false;
                    CreateHintI(kStopped);
                    stop = true;
                    break;
                }
                if (r == rgOk && !FReg.ResultCode.isEmpty()) {
                    // Setting id to itself changes no value; the statement matters only for what
                    // an update of the row sets off in the database, such as triggers.
                    uib::UIBExecSQL(QStringLiteral("update prices_rows set id = id where id = :id"),
                                    {rows.FieldByName(QStringLiteral("ID"))->Value()}, FDB);
                    ++changed;
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return changed;
}
