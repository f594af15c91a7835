#include "MDLPCodeTexts.h"

namespace {

const TMDLPCodeName withdrawalTypes[] = {
    {6, "Выборочный контроль"},
    {7, "Таможенный контроль"},
    {8, "Федеральный надзор"},
    {9, "В целях клинических исследований"},
    {10, "В целях фармацевтической экспертизы"},
    {11, "Недостача"},
    {12, "Отбор демонстрационных образцов"},
    {13, "Списание без передачи на уничтожение"},
    {14, "Вывод из оборота КИЗ, накопленных в рамках эксперимента"},
    {15, "Производственный брак"},
    {16, "Списание разукомплектованной потребительской упаковки"},
    {17, "Производство медицинских изделий"},
    {18, "Производство медицинских препаратов"},
    {19, "Отбор контрольных образцов в рамках процесса контроля качества"},
    {20, "Отбор архивных образцов"},
    {21, "Хищение"},
    {22, "Автоматическое списание по истечению срока годности"},
    {23, "Списание при отсутствии информации о приемке"},
};

const TMDLPCodeName withdrawalReasons[] = {
    {1, "Выведен из оборота по причине списания"},
    {2, "Выведен из оборота в результате реэкспорта"},
    {3, "Выведен из оборота в результате отбора образцов"},
    {4, "Выведен из оборота в результате выдачи для оказания мед. помощи"},
    {5, "Выведен из оборота в результате выдачи для оказания мед. помощи"},
    {6, "Выведен из оборота в результате отгрузки езарегистрированному участнику"},
    {7, "Выведен из оборота в результате выборочного контроля"},
    {8, "Выведен из оборота в результате отгрузки ЕАЭС"},
    {9, "Выведен из оборота в результате розничной продажи"},
    {10, "Выведен из оборота в результате экспорта"},
};

const TMDLPCodeName destructionTypes[] = {
    {1, "По решению владельца"},
    {2, "По решению Росздравнадзора"},
    {3, "По решению суда"},
};

const TMDLPCodeName destructionReasons[] = {
    {1, "Недоброкачественный ЛП"},
    {2, "Контрафактный ЛП"},
    {3, "Фальсифицированный ЛП"},
    {4, "ЛП, утративший потребительские свойства"},
    {5, "ЛП с истекшим сроком годности"},
    {6, "ЛП, отозванный производителем/держателем регистрационного удостоверения"},
    {7, "ЛП, исключенный из Государственного реестра лекарственных средств"},
};

template <std::size_t N>
constexpr TMDLPCodeTable table(const TMDLPCodeName (&rows)[N])
{
    return TMDLPCodeTable{rows, int(N)};
}

} // namespace

const TMDLPCodeTable MDLPWithdrawalTypeNames = table(withdrawalTypes);
const TMDLPCodeTable MDLPWithdrawalReasonNames = table(withdrawalReasons);
const TMDLPCodeTable MDLPDestructionTypeNames = table(destructionTypes);
const TMDLPCodeTable MDLPDestructionReasonNames = table(destructionReasons);

QString MDLPCodeText(const TMDLPCodeTable &Table, const QString &Code, bool WithCode)
{
    for (const TMDLPCodeName &row : Table)
        if (QString::number(row.Code) == Code) {
            const QString name = QString::fromUtf8(row.Name);
            return WithCode ? Code + QStringLiteral(": ") + name : name;
        }
    return Code + QStringLiteral(": ?");
}

QString MDLPWithdrawalTypeText(const QString &Code, bool WithCode) { return MDLPCodeText(MDLPWithdrawalTypeNames, Code, WithCode); }
QString MDLPWithdrawalReasonText(const QString &Code, bool WithCode) { return MDLPCodeText(MDLPWithdrawalReasonNames, Code, WithCode); }
QString MDLPDestructionTypeText(const QString &Code, bool WithCode) { return MDLPCodeText(MDLPDestructionTypeNames, Code, WithCode); }
QString MDLPDestructionReasonText(const QString &Code, bool WithCode) { return MDLPCodeText(MDLPDestructionReasonNames, Code, WithCode); }
