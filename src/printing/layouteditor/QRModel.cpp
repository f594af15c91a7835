#include "QRModel.h"

#include "Exceptions.h"

#include <algorithm>
#include <cmath>

int TQRFont::Height() const
{
    return -int(std::lround(Size * 96.0 / 72.0));
}

void TQRFont::SetHeight(int h)
{
    Size = int(std::lround(std::fabs(double(h)) * 72.0 / 96.0));
}

TQuickRep::TQuickRep()
{
    Name = QStringLiteral("QuickRep");
    Report = this;
}

TQuickRep::~TQuickRep() = default;

TQRComponent *TQuickRep::FindComponent(const QString &name) const
{
    if (name.compare(Name, Qt::CaseInsensitive) == 0)
        return const_cast<TQuickRep *>(this);
    TQRComponent *c = FByName.value(name.toUpper());
    return c && c->Name.compare(name, Qt::CaseInsensitive) == 0 ? c : nullptr;
}

void TQuickRep::adopt(std::unique_ptr<TQRComponent> obj, const QString &name, TQRComponent *parent)
{
    if (!name.isEmpty() && FindComponent(name))
        throw Exception(QStringLiteral("Компонент с именем %1 уже существует").arg(name));
    obj->Name = name;
    obj->Report = this;
    obj->Parent = parent ? parent : this;
    if (!name.isEmpty())
        FByName.insert(name.toUpper(), obj.get());
    FComponents.push_back(std::move(obj));
}

TQRComponent *TQuickRep::CreateByType(const QString &typeUpper, const QString &name, TQRComponent *parent)
{
    const QString t = typeUpper.toUpper();
    if (t == QLatin1String("TQRBAND"))
        return Add<TQRBand>(name, this);
    if (t == QLatin1String("TQRGROUP"))
        return Add<TQRGroup>(name, this);
    if (!parent)
        return nullptr;
    if (t == QLatin1String("TQRLABEL"))
        return Add<TQRLabel>(name, parent);
    if (t == QLatin1String("TQRDBTEXT"))
        return Add<TQRDBText>(name, parent);
    if (t == QLatin1String("TQREXPR"))
        return Add<TQRExpr>(name, parent);
    if (t == QLatin1String("TQRSYSDATA"))
        return Add<TQRSysData>(name, parent);
    if (t == QLatin1String("TQRMEMO"))
        return Add<TQRMemo>(name, parent);
    if (t == QLatin1String("TQRIMAGE"))
        return Add<TQRImage>(name, parent);
    if (t == QLatin1String("TQRDBIMAGE"))
        return Add<TQRDBImage>(name, parent);
    if (t == QLatin1String("TQRSHAPE"))
        return Add<TQRShape>(name, parent);
    if (t == QLatin1String("TQRSHAPEAH"))
        return Add<TQRShapeAH>(name, parent);
    if (t == QLatin1String("TQRRICHTEXT"))
        return Add<TQRRichText>(name, parent);
    if (t == QLatin1String("TREBARCODE"))
        return Add<TREBarcode>(name, parent);
    return nullptr;
}

void TQuickRep::Remove(TQRComponent *c)
{
    if (!c || c == this)
        return;
    for (TQRComponent *child : ChildrenOf(c))
        Remove(child);
    for (auto it = FByName.begin(); it != FByName.end();)
        it = it.value() == c ? FByName.erase(it) : std::next(it);
    FComponents.erase(std::remove_if(FComponents.begin(), FComponents.end(),
                                     [c](const std::unique_ptr<TQRComponent> &p) { return p.get() == c; }),
                      FComponents.end());
}

void TQuickRep::BringToFront(TQRComponent *c)
{
    auto it = std::find_if(FComponents.begin(), FComponents.end(),
                           [c](const std::unique_ptr<TQRComponent> &p) { return p.get() == c; });
    if (it == FComponents.end())
        return;
    std::unique_ptr<TQRComponent> p = std::move(*it);
    FComponents.erase(it);
    FComponents.push_back(std::move(p));
}

void TQuickRep::SendToBack(TQRComponent *c)
{
    auto it = std::find_if(FComponents.begin(), FComponents.end(),
                           [c](const std::unique_ptr<TQRComponent> &p) { return p.get() == c; });
    if (it == FComponents.end())
        return;
    std::unique_ptr<TQRComponent> p = std::move(*it);
    FComponents.erase(it);
    FComponents.insert(FComponents.begin(), std::move(p));
}

std::vector<TQRComponent *> TQuickRep::ChildrenOf(const TQRComponent *parent) const
{
    std::vector<TQRComponent *> out;
    for (const auto &c : FComponents)
        if (c->Parent == parent)
            out.push_back(c.get());
    return out;
}

std::vector<TQRBand *> TQuickRep::Bands() const
{
    std::vector<TQRBand *> out;
    for (const auto &c : FComponents)
        if (auto *b = dynamic_cast<TQRBand *>(c.get()))
            out.push_back(b);
    return out;
}

std::pair<double, double> PaperSizeMM(int ordinal)
{
    static const std::pair<double, double> sizes[] = {
        {210, 297},        // 0 printer default: A4
        {215.9, 279.4},    // Letter
        {215.9, 279.4},    // Letter Small
        {279.4, 431.8},    // Tabloid
        {431.8, 279.4},    // Ledger
        {215.9, 355.6},    // Legal
        {139.7, 215.9},    // Statement
        {184.15, 266.7},   // Executive
        {297, 420},        // A3
        {210, 297},        // A4
        {210, 297},        // A4 Small
        {148, 210},        // A5
        {257, 364},        // B4
        {182, 257},        // B5
        {215.9, 330.2},    // Folio
        {215, 275},        // Quarto
        {254, 355.6},      // 10x14
        {279.4, 431.8},    // 11x17
        {215.9, 279.4},    // Note
        {98.4, 225.4},     // Env9
        {104.8, 241.3},    // Env10
        {114.3, 263.5},    // Env11
        {120.65, 279.4},   // Env12
        {127, 292.1},      // Env14
        {431.8, 558.8},    // C sheet
        {558.8, 863.6},    // D sheet
        {863.6, 1117.6},   // E sheet
    };
    if (ordinal < 0 || ordinal >= int(std::size(sizes)))
        return sizes[9];
    return sizes[ordinal];
}

double TQuickRep::UnitsToMM(double v) const
{
    switch (Units) {
    case 1:
        return v * 25.4;
    case 2:
        return v * 25.4 / 96.0;
    default:
        return v;
    }
}

double TQuickRep::PageWidthMM() const
{
    double w, h;
    if (PaperSize == 27) {
        w = UnitsToMM(PageWidth);
        h = UnitsToMM(PageLength);
    } else {
        std::tie(w, h) = PaperSizeMM(PaperSize);
    }
    return Orientation == 1 ? h : w;
}

double TQuickRep::PageHeightMM() const
{
    double w, h;
    if (PaperSize == 27) {
        w = UnitsToMM(PageWidth);
        h = UnitsToMM(PageLength);
    } else {
        std::tie(w, h) = PaperSizeMM(PaperSize);
    }
    return Orientation == 1 ? w : h;
}

void SetDopParam(TQRComponent *obj, const QString &paramName, const QString &value)
{
    for (auto &p : obj->DopParams)
        if (p.ParamName == paramName) {
            p.Value = value;
            return;
        }
    obj->DopParams.push_back({paramName, value});
}

QString GetDopParam(const TQRComponent *obj, const QString &paramName)
{
    for (const auto &p : obj->DopParams)
        if (p.ParamName.compare(paramName, Qt::CaseInsensitive) == 0)
            return p.Value;
    return QString();
}

void SaveDopParams(const TQRComponent *obj, QStringList &list)
{
    for (const auto &p : obj->DopParams)
        list << p.ParamName + QLatin1Char('=') + p.Value;
}
