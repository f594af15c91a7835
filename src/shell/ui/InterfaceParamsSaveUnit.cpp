/*
 * Keeps the settings pages in one vector sorted by row; registration inserts by binary search, and
 * the dialog gets a filtered copy.
 */
#include "InterfaceParamsSaveUnit.h"

#include "Exceptions.h"
#include "ParamsRefEdit.h"

#include <algorithm>

namespace {
std::vector<TParamsFramesRec> &registry()
{
    // Built on the first call, so pages may register during static initialisation.
    static std::vector<TParamsFramesRec> r;
    return r;
}
} // namespace

void RegisterParamsFrame(int Row, const QString &Path, TParamsFrameFactory Factory, const QStringList &ElementClasses)
{
    auto &r = registry();
    const QString caption = NormalizeParamsPath(Path);
    // With rows 10, 20 and 40 present, 30 goes in before 40, while 20 finds itself and is refused.
    auto pos = std::lower_bound(r.begin(), r.end(), Row,
                                [](const TParamsFramesRec &e, int row) { return e.Row < row; });
    if (pos != r.end() && pos->Row == Row)
        throw Exception(QStringLiteral("Страница настроек уже зарегистрирована: ") + caption);
    r.insert(pos, TParamsFramesRec{Row, caption, std::move(Factory), ElementClasses});
}

const std::vector<TParamsFramesRec> &ParamsFrames() { return registry(); }

std::vector<TParamsFramesRec> ShownParamsFrames()
{
    std::vector<TParamsFramesRec> out;
    // A page without element classes passes, since all_of is true for an empty list.
    for (const TParamsFramesRec &e : registry())
        if (std::all_of(e.ElementClasses.begin(), e.ElementClasses.end(),
                        [](const QString &c) { return IsParamsRefEditClassRegistered(c); }))
            out.push_back(e);
    return out;
}

void ClearParamsFrames() { registry().clear(); }
