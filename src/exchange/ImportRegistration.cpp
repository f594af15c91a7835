#include "ImportRegistration.h"

#include "DM.h"
#include "ImportInvoice.h"
#include "UibHelpers.h"
#include "p2RegisterUnit.h"
#include "zvShowHintUnit.h"

#include <tuple>

namespace {

const QString kProducerCountry = QStringLiteral("select id_countries from producers where id = :id");
const QString kNewCountry = QStringLiteral("insert into countries (name) values (:name) returning id");
const QString kNewProducer = QStringLiteral("insert into producers (name, id_countries) values (:name, :id_countries) returning id");
const QString kNewGoods = QStringLiteral("insert into goods (name, nds) values (:name, :nds) returning id");
const QString kNewCertifier = QStringLiteral("insert into certifiers (name) values (:name) returning id");
const QString kHeader = QStringLiteral("Регистрация");

QString Skipped(int count)
{
    return count >= 1 ? QStringLiteral(" (пропущено %1 позиций) ").arg(count) : QString();
}

class Passes
{
public:
    explicit Passes(TImportInvoice &imp) : imp(imp), t(imp.Table), db(imp.DM()->GetDB()), reg(nullptr, imp.DM())
    {
        reg.NoDialog = true;
    }

    TImportInvoice &imp;
    MemDataSet &t;
    fb::Database *db;
    // Every lookup of an outside name goes through the one registration object, without dialog.
    TxpRegister reg;

    QString text(const char *field) { return t.FieldByName(QLatin1String(field))->AsString().trimmed(); }
    bool empty(const char *field) { return t.FieldByName(QLatin1String(field))->IsNull() || text(field).isEmpty(); }
    bool matched(const char *code, const char *name) { return !empty(code) && !empty(name); }
    qint64 find(TGlossaryTypes type, const QString &name, const QString &producer = QString(), const QString &country = QString(),
                const QString &barcode = QString(), const QString &gtin = QString())
    {
        reg.RegisterType = type;
        reg.NameValue = name;
        reg.NameProducerValue = producer;
        reg.NameCountryVAlue = country;
        reg.BarcodeValue = barcode;
        reg.GTINValue = gtin;
        return reg.Registration() == rgOk ? reg.ResultCode.toLongLong() : 0;
    }
    qint64 insert(const QString &sql, const fb::VarArr &values) { return uib::UIBExecSQL(sql, values, db).toInt64(); }
    void set(const char *field, qint64 id)
    {
        t.FieldByName(QLatin1String(field))->SetValue(id ? Variant(id) : Variant::null());
    }
    void setProducer(qint64 id)
    {
        set("ID_PRODUCERS", id);
        const Variant c = id ? uib::UIBQueryValueDB(kProducerCountry, {Variant(id)}, db) : Variant::null();
        set("ID_COUNTRIES", c.isNull() ? 0 : c.toInt64());
    }
    qint64 findGoods(bool full)
    {
        const QString name = (text("NAME") + QLatin1Char(' ') + text("Form")).trimmed();
        if (!full)
            return find(gtGoods, name);
        return find(gtGoods, name, text("NAME_PRODUCER"), text("NAME_COUNTRY"), text("BARCODE"), text("GTIN"));
    }

    // Walks every row with controls off for larger tables; work(row) returns after posting.
    template <class F>
    void walk(F &&work)
    {
        const bool disable = t.RecordCount() > 10;
        if (disable)
            t.DisableControls();
        try {
            for (t.First(); !t.Eof(); t.Next())
                work();
        } catch (...) {
            if (t.State() != dsBrowse)
                t.Cancel();
            if (disable)
                t.EnableControls();
            throw;
        }
        if (disable)
            t.EnableControls();
    }
    void post(const std::function<void()> &edit)
    {
        t.Edit();
        edit();
        t.Post();
    }
};

} // namespace

void NRegAllWithoutDialogClick(TImportInvoice &imp)
{
    if (!imp.Table.Active())
        return;
    const bool saved = imp.FNoDialog;
    imp.FNoDialog = true;
    imp.FStopped = false;
    try {
        Passes p(imp);
        imp.PassProducerC = 0;
        p.walk([&] {
            if (p.empty("NAME_PRODUCER") || p.matched("ID_PRODUCERS", "NAME_PRODUCER_THIS"))
                return;
            const qint64 id = p.find(gtProducer, p.text("NAME_PRODUCER"), QString(), p.text("NAME_COUNTRY"));
            if (id == 0)
                ++imp.PassProducerC;
            else
                p.post([&] { p.setProducer(id); });
        });
        CreateHint(QStringLiteral("Регистрация производителей завершена") + Skipped(imp.PassProducerC), kHeader, 3, mtCustom);
        imp.PassNNC = 0;
        p.walk([&] {
            if (p.matched("ID_GOODS", "NAME_THIS"))
                return;
            qint64 id = p.findGoods(true);
            if (id == 0 && !p.empty("NAME_PRODUCER"))
                id = p.findGoods(false);
            if (id == 0)
                ++imp.PassNNC;
            else
                p.post([&] { p.set("ID_GOODS", id); });
        });
        CreateHint(QStringLiteral("Регистрация товаров завершена") + Skipped(imp.PassNNC), kHeader, 3, mtCustom);
        for (const auto &body :
             {std::tuple{"NAME_CERTIFICATE", "ID_CERTIFIERS", "NAME_CERTIFICATE_THIS", &imp.PassSertifC, "сертиф.органов"},
              std::tuple{"NAME_ANALIZE", "ID_CERTIFIERS_ANALIZE", "NAME_ANALIZE_THIS", &imp.PassAnalizeC, "анализ.органов"}}) {
            // plain names (not a structured binding) so that the lambdas below may capture them
            const char *nameField = std::get<0>(body), *codeField = std::get<1>(body), *thisField = std::get<2>(body);
            int *counter = std::get<3>(body);
            const char *label = std::get<4>(body);
            *counter = 0;
            p.walk([&] {
                if (p.empty(nameField) || p.matched(codeField, thisField))
                    return;
                const qint64 id = p.find(gtCertif, p.text(nameField));
                if (id == 0)
                    ++*counter;
                else
                    p.post([&] { p.set(codeField, id); });
            });
            CreateHint(QStringLiteral("Регистрация ") + QString::fromUtf8(label) + Skipped(*counter) + QStringLiteral(" завершена."),
                       kHeader, 3, mtCustom);
        }
    } catch (...) {
        imp.FNoDialog = saved;
        imp.Table.First();
        throw;
    }
    imp.FNoDialog = saved;
    imp.Table.First();
}

void NNewCodesClick(TImportInvoice &imp)
{
    if (!imp.Table.Active())
        return;
    imp.PassNNC = imp.PassProducerC = imp.PassSertifC = imp.PassAnalizeC = 0;
    Passes p(imp);
    // 1. Producers, with their countries.
    p.walk([&] {
        if (p.empty("NAME_PRODUCER") || p.matched("ID_PRODUCERS", "NAME_PRODUCER_THIS"))
            return;
        const qint64 id = p.find(gtProducer, p.text("NAME_PRODUCER"), QString(), p.text("NAME_COUNTRY"));
        if (id != 0) {
            p.post([&] { p.setProducer(id); });
            return;
        }
        qint64 country = p.empty("ID_COUNTRIES") ? 0 : p.t.FieldByName("ID_COUNTRIES")->AsLargeInt();
        if (!p.empty("NAME_COUNTRY") && country == 0) {
            country = p.insert(kNewCountry, {Variant(p.text("NAME_COUNTRY"))});
            p.post([&] { p.set("ID_COUNTRIES", country); });
        }
        const qint64 producer =
            p.insert(kNewProducer, {Variant(p.text("NAME_PRODUCER")), country ? Variant(country) : Variant::null()});
        p.post([&] { p.setProducer(producer); });
    });
    // 2. Goods.
    p.walk([&] {
        if (p.empty("NAME") || p.matched("ID_GOODS", "NAME_THIS"))
            return;
        qint64 id = p.findGoods(true);
        if (id == 0 && !p.empty("NAME_PRODUCER"))
            id = p.findGoods(false);
        // The name a created record would carry (without the form): a record made by an
        // earlier run is found again instead of being made twice.
        if (id == 0)
            id = p.find(gtGoods, p.text("NAME"));
        if (id == 0) {
            const Field *nds = p.t.FieldByName("NDS");
            id = p.insert(kNewGoods, {Variant(p.text("NAME")), Variant(nds->IsNull() ? 0 : nds->AsInteger())});
        }
        p.post([&] { p.set("ID_GOODS", id); });
    });
    // 3, 4. Certifying and analysing bodies.
    for (const auto &body : {std::tuple{"NAME_CERTIFICATE", "ID_CERTIFIERS", "NAME_CERTIFICATE_THIS"},
                             std::tuple{"NAME_ANALIZE", "ID_CERTIFIERS_ANALIZE", "NAME_ANALIZE_THIS"}}) {
        const char *nameField = std::get<0>(body), *codeField = std::get<1>(body), *thisField = std::get<2>(body);
        p.walk([&] {
            if (p.empty(nameField) || p.matched(codeField, thisField))
                return;
            qint64 id = p.find(gtCertif, p.text(nameField));
            if (id == 0)
                id = p.insert(kNewCertifier, {Variant(p.text(nameField))});
            p.post([&] { p.set(codeField, id); });
        });
    }
    CreateHint(QStringLiteral("Регистрация с автоматическтими добавлениями кодов завершена."), kHeader, 3, mtCustom);
    imp.Table.First();
}
