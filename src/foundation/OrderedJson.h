#pragma once
// A JSON tree that keeps what QJsonObject loses: an object is an ordered list of pairs, in the
// order they were read or added, and a name may occur more than once. A number keeps the text it
// was read or made with ("1.50" stays "1.50"), so reading it as an integer or a real value is
// the caller's choice.
//
// Parsing reads UTF-8 (RFC 8259): one value, with blanks around it; strings with the escapes
// \" \\ \/ \b \f \n \r \t \uXXXX (surrogate pairs joined, a lone surrogate refused); numbers in
// the JSON grammar only. Nesting deeper than MaxDepth (1,000) levels is refused, so no input can
// exhaust the stack. A failure gives no tree (nullptr / a result of 0 or less), never an
// exception, and the error text says where.
//
// Writing gives compact JSON: names and strings quoted with " \ and the control characters
// escaped (\n \r \t \b \f, others as \u00XX), every other character as it is.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace ojson {

enum class Kind { Null, False, True, String, Number, Object, Array, Pair };

constexpr int MaxDepth = 1000;

struct Node
{
    explicit Node(Kind k = Kind::Null, QString t = QString()) : kind(k), text(std::move(t)) {}
    Kind kind;
    // String: its value; Number: its text. Empty for the others.
    QString text;
    // Object: its pairs; Array: its elements; Pair: exactly two, the name (a String) and the value.
    std::vector<std::unique_ptr<Node>> items;

    bool isContainer() const { return kind == Kind::Object || kind == Kind::Array; }
    // For a pair: its name node and value node.
    Node *name() const { return kind == Kind::Pair && items.size() == 2 ? items[0].get() : nullptr; }
    Node *value() const { return kind == Kind::Pair && items.size() == 2 ? items[1].get() : nullptr; }
};

std::unique_ptr<Node> MakeString(const QString &s);
std::unique_ptr<Node> MakeNumber(double v);
std::unique_ptr<Node> MakeNumber(qint64 v);
std::unique_ptr<Node> MakeBool(bool v);
// A pair; a null name becomes an empty string, a null value the JSON null.
std::unique_ptr<Node> MakePair(std::unique_ptr<Node> name, std::unique_ptr<Node> value);

// The first pair of the object with that name (exact comparison), or nullptr.
Node *FindPair(const Node &object, const QString &name);
// Takes the first pair of that name out of the object; nullptr when there is none.
std::unique_ptr<Node> RemovePair(Node &object, const QString &name);

// Parses one complete JSON text; nullptr when it is not valid JSON (error, when given, tells why).
std::unique_ptr<Node> Parse(const QByteArray &utf8, QString *error = nullptr);

// Parses a JSON object that starts at byte pos of the first count bytes of data (blanks before
// it allowed) and appends its pairs to object. Returns the byte position just after the object,
// or -1 when the data is empty, pos is negative or not below count, and 0 when the text there is
// no valid object (object is then left as it was).
int ParseObjectInto(Node &object, const QByteArray &data, int pos, int count, QString *error = nullptr);

// Compact JSON text of the node; a pair is written as "name":value.
QString ToJson(const Node &node);
// The value as text: a string's own text, a number's text, "true", "false", "null", and the
// JSON text of objects, arrays and pairs.
QString ValueText(const Node &node);

// A deep copy.
std::unique_ptr<Node> Clone(const Node &node);

} // namespace ojson
