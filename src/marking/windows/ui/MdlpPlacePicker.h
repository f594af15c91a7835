#pragma once
// The "..." of a journal filter's sender or receiver: an organisation of any kind is picked until
// one with an MDLP address ID is chosen (or the choice is given up), and the edit takes that ID.
#include <QString>
#include <functional>

class QLineEdit;
class TDM;

// Pick runs the organisation choice (0: given up). An ID with no organisation warns
// "Не найден контрагент: <ID>", one without an address ID "ID адреса не указан в выбранной
// организации"; both pick again. The chosen address ID, empty when given up.
QString PickMdlpPlaceID(TDM *DM, const std::function<qint64()> &Pick);

// Adds the "..." button to the edit; the choice goes through the program's organisation picker.
void AddMdlpPlacePicker(QLineEdit *Edit);
