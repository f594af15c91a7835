/*
 * Compiles the text of a report expression into a tree of nodes and computes its value from the
 * constants and fields of an environment. Compile drives a recursive parser fed by a lexer and
 * keeps either the tree or the parse error's message; Value then walks the tree without changing
 * it. Totals take a second path: Accumulate, called once per record, updates the state held inside
 * the aggregate nodes, Value only reads that state, and Reset clears it before the next group.
 * While a tree is evaluated, a failed operand travels up as an error result, which prints as its
 * message. Registered constants sit in one table shared by all threads under a lock.
 */
#include "QREvaluator.h"

#include "DocDates.h"
#include "QRArguments.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "zvStringUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <limits>

// ---------------------------------------------------------------- results

double TQREvResult::AsReal() const
{
    // Null counts as zero; text, booleans and errors have no number and raise EConvertError.
    // Callers either test IsNumeric first or catch the exception and turn it into an error result.
    switch (Kind) {
    case resNull:
        return 0;
    case resInt:
        return double(intResult);
    case resDouble:
    case resDate:
        return dblResult;
    case resCurrency:
        return curResult.toDouble();
    default:
        throw EConvertError(QStringLiteral("Значение не является числом"));
    }
}

// Null and empty variants both become the null result, and a type without a case of its own is
// carried as its text.
TQREvResult ResultFromVariant(const Variant &v)
{
    switch (v.type()) {
    case Variant::Empty:
    case Variant::Null:
        return TQREvResult();
    case Variant::Bool:
        return TQREvResult::Bool(v.toBool());
    case Variant::Int32:
    case Variant::Int64:
        return TQREvResult::Int(v.toInt64());
    case Variant::Double:
        return TQREvResult::Real(v.toDouble());
    case Variant::CurrencyT:
        return TQREvResult::Curr(v.toCurrency());
    case Variant::DateTimeT:
        return TQREvResult::Date(v.toDateTime());
    default:
        return TQREvResult::Str(v.toString());
    }
}

// The mask applies to numbers and dates only; null, booleans and strings ignore it. An error
// prints its message in place of the value. Without a mask a date with a time part prints as date
// and time.
QString ResultToText(const TQREvResult &r, const QString &mask, const FormatSettings &fs)
{
    switch (r.Kind) {
    case TQREvResult::resNull:
        return QString();
    case TQREvResult::resInt:
        return mask.isEmpty() ? QString::number(r.intResult) : FormatFloat(mask, double(r.intResult), fs);
    case TQREvResult::resDouble:
        return mask.isEmpty() ? FloatToStr(r.dblResult, fs) : FormatFloat(mask, r.dblResult, fs);
    case TQREvResult::resCurrency:
        return mask.isEmpty() ? CurrToStr(r.curResult, fs) : FormatCurr(mask, r.curResult, fs);
    case TQREvResult::resDate:
        if (!mask.isEmpty())
            return FormatDateTime(mask, r.dblResult, fs);
        // A whole day prints as a document's date, dd.mm.yyyy; no date (a zero field, an empty
        // period end) prints empty, never as 30.12.1899.
        if (r.dblResult == std::floor(r.dblResult))
            return DocDateText(r.dblResult);
        return DateTimeToStr(r.dblResult, fs);
    case TQREvResult::resBool:
        return r.booResult ? QStringLiteral("True") : QStringLiteral("False");
    case TQREvResult::resString:
    case TQREvResult::resError:
        return r.strResult;
    }
    return QString();
}

namespace {
std::mutex gConstantsLock;
// The table is built on the first call, so a registration that runs during static initialisation
// already finds it ready. Callers must hold gConstantsLock.
QHash<QString, TQREvResult> &registeredConstants()
{
    static QHash<QString, TQREvResult> constants;
    return constants;
}
} // namespace

// The name is stored in upper case because the parser upper-cases identifiers before they are
// looked up. Registering a name again replaces its earlier value.
void RegisterReportConstant(const QString &name, const QString &valueText)
{
    std::lock_guard l(gConstantsLock);
    registeredConstants().insert(name.toUpper(), ConstantValue(valueText));
}

QHash<QString, TQREvResult> RegisteredReportConstants()
{
    std::lock_guard l(gConstantsLock);
    // Returns a copy made under the lock, so the caller can read it without locking and later
    // registrations do not show in it.
    return registeredConstants();
}

// Tries the readings in order: quoted text, whole number, decimal number, plain text. So '12' in
// quotes stays text, 12 becomes an integer, 1,5 becomes the real 1.5, and ABC is text.
TQREvResult ConstantValue(const QString &text)
{
    const QString t = text.trimmed();
    // Inside single quotes a doubled quote stands for one, as in the expressions themselves; the
    // double-quoted form below has no such rule.
    if (t.size() >= 2 && t.front() == QLatin1Char('\'') && t.back() == QLatin1Char('\''))
        return TQREvResult::Str(t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
    if (t.size() >= 2 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"'))
        return TQREvResult::Str(t.mid(1, t.size() - 2));
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return TQREvResult::Int(i);
    QString n = t;
    // A decimal comma is accepted along with the point. Whole numbers too large for 64 bits also
    // end up here and become reals.
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = QLocale::c().toDouble(n, &ok);
    if (ok && !t.isEmpty())
        return TQREvResult::Real(d);
    // Plain text is returned as it was given, with its outer spaces, not in the trimmed form used
    // for the tests above.
    return TQREvResult::Str(text);
}

// ---------------------------------------------------------------- parser

struct TQRExpression::Node
{
    // Const and Ident are leaves, Unary has one child and Binary two (left, then right). Call and
    // Aggregate have one child per written argument, possibly none. AND and OR are Binary nodes,
    // NOT is Unary.
    enum Type { Const, Ident, Unary, Binary, Call, Aggregate };
    Type type = Const;
    TQREvResult value;             // Const
    QString name;                  // Ident (upper case, "frds." removed), Call and Aggregate names
    bool fieldOnly = false;        // frds.NAME
    QString op;                    // Unary / Binary operator (upper case)
    std::vector<std::unique_ptr<Node>> kids;
    int height = 1; // levels of the tree from here down, this node included
    // Aggregate state
    TQREvResult acc;
    // Records taken in since the last Reset. Zero also tells accumulate that the next value is the
    // first one.
    qint64 count = 0;
};

namespace {

using Node = TQRExpression::Node;

// For a string, text holds the content without its quotes and with doubled quotes already joined;
// it stays empty for brackets, commas and the end.
struct Token
{
    enum Type { End, Number, String, Ident, Op, LParen, RParen, Comma };
    Type type = End;
    QString text;
};

// Cuts the text into tokens on demand. It keeps a reference to the text, which must outlive it.
class Lexer
{
public:
    explicit Lexer(const QString &s) : S(s) {}
    // At the end of the text this returns End, and does so again on further calls. An unclosed
    // string or an unknown character raises EConvertError.
    Token next()
    {
        while (P < S.size() && S[P].isSpace())
            ++P;
        Token t;
        if (P >= S.size())
            return t;
        const QChar c = S[P];
        // Digits and points are taken greedily, so 1.2.3 is one token, which parsePrimary then
        // refuses. A sign is never part of the number, and there is no exponent form.
        if (c.isDigit() || (c == QLatin1Char('.') && P + 1 < S.size() && S[P + 1].isDigit())) {
            const qsizetype b = P;
            while (P < S.size() && (S[P].isDigit() || S[P] == QLatin1Char('.')))
                ++P;
            t.type = Token::Number;
            t.text = S.mid(b, P - b);
            return t;
        }
        if (c == QLatin1Char('\'')) {
            ++P;
            QString v;
            for (;;) {
                if (P >= S.size())
                    throw EConvertError(QStringLiteral("Не закрыта строка в выражении"));
                // A quote followed by another quote is a literal one: 'a''b' yields a'b. A single
                // quote ends the string.
                if (S[P] == QLatin1Char('\'')) {
                    if (P + 1 < S.size() && S[P + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                v += S[P++];
            }
            t.type = Token::String;
            t.text = v;
            return t;
        }
        // Points belong to the word, so frds.NAME arrives as one token and the parser can split
        // off the prefix.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype b = P;
            while (P < S.size() && (S[P].isLetterOrNumber() || S[P] == QLatin1Char('_') || S[P] == QLatin1Char('.')))
                ++P;
            t.type = Token::Ident;
            t.text = S.mid(b, P - b);
            return t;
        }
        // Steps past the character first, so that S[P] in the cases below is the one after it, as
        // needed to recognise <>, <= and >=.
        ++P;
        switch (c.unicode()) {
        case '(':
            t.type = Token::LParen;
            return t;
        case ')':
            t.type = Token::RParen;
            return t;
        case ',':
            t.type = Token::Comma;
            return t;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            t.type = Token::Op;
            t.text = QString(c);
            return t;
        case '<':
            t.type = Token::Op;
            if (P < S.size() && (S[P] == QLatin1Char('>') || S[P] == QLatin1Char('='))) {
                t.text = QString(c) + S[P++];
            } else {
                t.text = QStringLiteral("<");
            }
            return t;
        case '>':
            t.type = Token::Op;
            if (P < S.size() && S[P] == QLatin1Char('=')) {
                t.text = QStringLiteral(">=");
                ++P;
            } else {
                t.text = QStringLiteral(">");
            }
            return t;
        default:
            throw EConvertError(QStringLiteral("Недопустимый символ в выражении: %1").arg(c));
        }
    }

private:
    const QString &S;
    qsizetype P = 0;
};

// Kept in upper case for comparison with the upper-cased word. Calls to these names become
// Aggregate nodes while parsing, so a registered function of the same name is never reached.
const QStringList kAggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                 QStringLiteral("MAX"), QStringLiteral("AVERAGE")};

// Nesting (brackets, arguments, signs, NOT) deeper than any layout needs is refused while parsing,
// so that neither the parser nor the evaluator, both recursive, can run out of stack on a layout
// file made to do so.
constexpr int kMaxExpressionDepth = 512;
// The same holds for a long chain of operators without brackets ("1+1+...+1"): it makes a tree as
// deep as the chain is long, so the height of the tree is bounded as well.
constexpr int kMaxExpressionHeight = 2 * kMaxExpressionDepth;

// Recursive descent with one method per level of binding, loosest first: OR, AND, NOT, comparison,
// sum, product, sign, operand. Each method starts with its first token in T and leaves T on the
// first token it did not use. In 1+2*3 the product is parsed below the sum, so the result is 7.
class Parser
{
public:
    explicit Parser(const QString &s) : S(s), L(s) { advance(); }

    // The whole text has to be used up: in "1 2" the second number is left over and raises an
    // error.
    std::unique_ptr<Node> parseAll()
    {
        auto n = parseOr();
        if (T.type != Token::End)
            throw EConvertError(QStringLiteral("Лишний текст в выражении: %1").arg(T.text));
        return n;
    }

private:
    // Counts one level of recursion for as long as it lives, so depth is restored on return and on
    // an exception alike.
    struct Nest
    {
        Parser &p;
        explicit Nest(Parser &parser) : p(parser)
        {
            if (++p.depth > kMaxExpressionDepth) {
                // A destructor does not run for an object whose constructor throws, so the count
                // is taken back here.
                --p.depth;
                p.tooDeep();
            }
        }
        ~Nest() { --p.depth; }
    };

    [[noreturn]] void tooDeep() const
    {
        const QString shown = S.size() > 80 ? S.left(80) + QStringLiteral("…") : S;
        throw EConvertError(QStringLiteral("Выражение слишком глубоко вложено: %1").arg(shown));
    }

    // A node whose children are in place: its height, refused beyond the bound.
    std::unique_ptr<Node> measured(std::unique_ptr<Node> n) const
    {
        // A leaf has height 1 and each operator of a chain adds one: 1+1+1 has height 3. A chain
        // of 1024 ones therefore passes, and one more is refused.
        for (const auto &k : n->kids)
            n->height = std::max(n->height, k->height + 1);
        if (n->height > kMaxExpressionHeight)
            tooDeep();
        return n;
    }

    void advance() { T = L.next(); }
    bool isWord(const char *w) const { return T.type == Token::Ident && T.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

    // The left operand goes in first; evaluation relies on this order for subtraction, division,
    // comparisons and the short cut of AND and OR.
    std::unique_ptr<Node> binary(const QString &op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) const
    {
        auto n = std::make_unique<Node>();
        n->type = Node::Binary;
        n->op = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return measured(std::move(n));
    }

    // Brackets and function arguments all come back through here, so this is where they are
    // counted. The outermost expression takes one level itself, which leaves 511 for nested
    // brackets.
    std::unique_ptr<Node> parseOr()
    {
        Nest nest(*this);
        auto a = parseAnd();
        while (isWord("OR")) {
            advance();
            a = binary(QStringLiteral("OR"), std::move(a), parseAnd());
        }
        return a;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto a = parseNot();
        while (isWord("AND")) {
            advance();
            a = binary(QStringLiteral("AND"), std::move(a), parseNot());
        }
        return a;
    }
    // NOT binds looser than a comparison, so NOT A = B means NOT (A = B).
    std::unique_ptr<Node> parseNot()
    {
        if (isWord("NOT")) {
            // NOT NOT ... recurses without passing through parseOr, so it needs its own count; the
            // same goes for repeated signs in parseUnary.
            Nest nest(*this);
            advance();
            auto n = std::make_unique<Node>();
            n->type = Node::Unary;
            n->op = QStringLiteral("NOT");
            n->kids.push_back(parseNot());
            return measured(std::move(n));
        }
        return parseCompare();
    }
    // Takes at most one comparison: in A < B < C the second sign is left over and raises an error,
    // while (A < B) < C is accepted.
    std::unique_ptr<Node> parseCompare()
    {
        auto a = parseAdd();
        if (T.type == Token::Op && (T.text == QLatin1String("=") || T.text == QLatin1String("<>") ||
                                    T.text == QLatin1String("<") || T.text == QLatin1String(">") ||
                                    T.text == QLatin1String("<=") || T.text == QLatin1String(">="))) {
            const QString op = T.text;
            advance();
            a = binary(op, std::move(a), parseAdd());
        }
        return a;
    }
    // The loop groups from the left, so 10-3-2 is (10-3)-2 = 5. A recursive call for the right
    // side would give 9.
    std::unique_ptr<Node> parseAdd()
    {
        auto a = parseMul();
        while (T.type == Token::Op && (T.text == QLatin1String("+") || T.text == QLatin1String("-"))) {
            const QString op = T.text;
            advance();
            a = binary(op, std::move(a), parseMul());
        }
        return a;
    }
    std::unique_ptr<Node> parseMul()
    {
        auto a = parseUnary();
        while (T.type == Token::Op && (T.text == QLatin1String("*") || T.text == QLatin1String("/"))) {
            const QString op = T.text;
            advance();
            a = binary(op, std::move(a), parseUnary());
        }
        return a;
    }
    // A sign binds tighter than the product and may follow an operator, as in 2*-3.
    std::unique_ptr<Node> parseUnary()
    {
        if (T.type == Token::Op && (T.text == QLatin1String("-") || T.text == QLatin1String("+"))) {
            Nest nest(*this);
            const QString op = T.text;
            advance();
            auto n = std::make_unique<Node>();
            n->type = Node::Unary;
            n->op = op;
            n->kids.push_back(parseUnary());
            return measured(std::move(n));
        }
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary()
    {
        auto n = std::make_unique<Node>();
        switch (T.type) {
        case Token::Number: {
            bool ok = false;
            const qint64 i = T.text.toLongLong(&ok);
            // A whole number that does not fit 64 bits fails here and is read as a real.
            if (ok) {
                n->value = TQREvResult::Int(i);
            } else {
                const double d = QLocale::c().toDouble(T.text, &ok);
                if (!ok)
                    throw EConvertError(QStringLiteral("Неверное число в выражении: %1").arg(T.text));
                n->value = TQREvResult::Real(d);
            }
            advance();
            return n;
        }
        case Token::String:
            n->value = TQREvResult::Str(T.text);
            advance();
            return n;
        case Token::LParen: {
            advance();
            auto inner = parseOr();
            expect(Token::RParen);
            // Brackets leave no node of their own; the shape of the tree already records the
            // grouping.
            return inner;
        }
        case Token::Ident: {
            const QString word = T.text;
            advance();
            // The bracket is tested before the special words, so any word followed by one is a
            // call.
            if (T.type == Token::LParen) {
                advance();
                n->type = Node::Call;
                n->name = word;
                if (T.type != Token::RParen) {
                    for (;;) {
                        n->kids.push_back(parseOr());
                        if (T.type == Token::Comma) {
                            advance();
                            continue;
                        }
                        break;
                    }
                }
                expect(Token::RParen);
                // An aggregate's name is stored in upper case for the later comparisons; other
                // calls keep the spelling of the text, which the message about an unknown function
                // shows.
                if (kAggregates.contains(word.toUpper())) {
                    n->type = Node::Aggregate;
                    n->name = word.toUpper();
                }
                return measured(std::move(n));
            }
            const QString u = word.toUpper();
            if (u == QLatin1String("TRUE") || u == QLatin1String("FALSE")) {
                n->value = TQREvResult::Bool(u == QLatin1String("TRUE"));
                return n;
            }
            // COUNT may stand without brackets, since it needs no argument.
            if (u == QLatin1String("COUNT")) {
                n->type = Node::Aggregate;
                n->name = u;
                return n;
            }
            // DATE and TIME without brackets are calls too and hide a constant or field of that
            // name; a field called DATE is still reached as frds.DATE.
            if (u == QLatin1String("DATE") || u == QLatin1String("TIME")) {
                n->type = Node::Call;
                n->name = u;
                return n;
            }
            n->type = Node::Ident;
            // The prefix makes evaluation skip the constants: frds.Price looks up only the field
            // PRICE, even when a constant PRICE exists.
            if (u.startsWith(QLatin1String("FRDS."))) {
                n->name = u.mid(5);
                n->fieldOnly = true;
            } else {
                n->name = u;
            }
            return n;
        }
        default:
            throw EConvertError(QStringLiteral("Ошибка в выражении"));
        }
    }
    void expect(Token::Type t)
    {
        if (T.type != t)
            throw EConvertError(QStringLiteral("Ошибка в выражении: ожидается %1")
                                    .arg(t == Token::RParen ? QStringLiteral(")") : QStringLiteral("(")));
        advance();
    }

    const QString &S;
    Lexer L;
    Token T;
    int depth = 0;
};

// ---------------------------------------------------------------- evaluation

bool isStringLike(const TQREvResult &r) { return r.Kind == TQREvResult::resString; }

// Tries joining text, then exact currency, then 64-bit integers, and falls back to doubles.
// Failures come back as error results, not as exceptions.
TQREvResult arith(const QString &op, const TQREvResult &a, const TQREvResult &b)
{
    // One text operand is enough to make + a join: 'No. ' + 5 gives "No. 5", and a null adds
    // nothing.
    if (op == QLatin1String("+") && (isStringLike(a) || isStringLike(b)))
        return TQREvResult::Str(ResultToText(a) + ResultToText(b));
    if (!a.IsNumeric() || !b.IsNumeric())
        return TQREvResult::Error(QStringLiteral("Неверный тип операнда для %1").arg(op));
    using K = TQREvResult;
    const bool anyCurr = a.Kind == K::resCurrency || b.Kind == K::resCurrency;
    const bool exactA = a.Kind == K::resCurrency || a.Kind == K::resInt || a.Kind == K::resNull;
    const bool exactB = b.Kind == K::resCurrency || b.Kind == K::resInt || b.Kind == K::resNull;
    try {
        // Currency stays exact only beside another currency, an integer or a null. With a real
        // operand, or for any division, the result is a real.
        if (anyCurr && exactA && exactB && op != QLatin1String("/")) {
            auto cur = [](const K &r) { return r.Kind == K::resCurrency ? r.curResult : Currency::fromInt(r.intResult); };
            if (op == QLatin1String("+"))
                return K::Curr(cur(a) + cur(b));
            if (op == QLatin1String("-"))
                return K::Curr(cur(a) - cur(b));
            // Only multiplication gets this far. The amount is multiplied by the plain integer,
            // which is not converted to currency first: 2.50 * 4 gives 10.00.
            if (a.Kind == K::resCurrency && b.Kind != K::resCurrency)
                return K::Curr(a.curResult * b.intResult);
            if (b.Kind == K::resCurrency && a.Kind != K::resCurrency)
                return K::Curr(b.curResult * a.intResult);
            return K::Curr(a.curResult * b.curResult);
        }
        const bool ints = (a.Kind == K::resInt || a.Kind == K::resNull) && (b.Kind == K::resInt || b.Kind == K::resNull);
        // Division is left out so that 7/2 gives 3.5 and not 3.
        if (ints && op != QLatin1String("/")) {
            qint64 r = 0;
            bool overflow = false;
            if (op == QLatin1String("+"))
                overflow = __builtin_add_overflow(a.intResult, b.intResult, &r);
            else if (op == QLatin1String("-"))
                overflow = __builtin_sub_overflow(a.intResult, b.intResult, &r);
            else
                overflow = __builtin_mul_overflow(a.intResult, b.intResult, &r);
            // On overflow the wrapped value in r is dropped and the operation is repeated below in
            // doubles, giving an approximate real.
            if (!overflow)
                return K::Int(r);
        }
        const double x = a.AsReal(), y = b.AsReal();
        if (op == QLatin1String("/") && y == 0)
            return K::Error(QStringLiteral("Деление на ноль"));
        double r = op == QLatin1String("+") ? x + y : op == QLatin1String("-") ? x - y : op == QLatin1String("*") ? x * y : x / y;
        // A date moved by a number of days stays a date.
        if ((op == QLatin1String("+") || op == QLatin1String("-")) && a.Kind == K::resDate && b.Kind != K::resDate)
            return K::Date(r);
        // A date minus a date also arrives here and gives a plain number of days.
        return K::Real(r);
    } catch (const Exception &e) {
        return K::Error(e.message());
    }
}

// Reduces both operands to c = -1, 0 or 1 and then applies the operator. Booleans order false
// before true, numbers compare by value, and any other pair compares as text. Callers filter out
// error operands beforehand.
TQREvResult compare(const QString &op, const TQREvResult &a, const TQREvResult &b)
{
    int c = 0;
    if (a.Kind == TQREvResult::resBool && b.Kind == TQREvResult::resBool) {
        c = int(a.booResult) - int(b.booResult);
    } else if (a.IsNumeric() && b.IsNumeric()) {
        if (a.Kind == TQREvResult::resCurrency && b.Kind == TQREvResult::resCurrency)
            c = a.curResult < b.curResult ? -1 : (a.curResult == b.curResult ? 0 : 1);
        else {
            const double x = a.AsReal(), y = b.AsReal();
            c = x < y ? -1 : (x == y ? 0 : 1);
        }
    } else {
        // The text comparison is case-sensitive and goes character by character, so the string
        // '10' comes before the number 9.
        c = ResultToText(a).compare(ResultToText(b));
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    bool r = false;
    if (op == QLatin1String("="))
        r = c == 0;
    else if (op == QLatin1String("<>"))
        r = c != 0;
    else if (op == QLatin1String("<"))
        r = c < 0;
    else if (op == QLatin1String(">"))
        r = c > 0;
    else if (op == QLatin1String("<="))
        r = c <= 0;
    else
        r = c >= 0;
    return TQREvResult::Bool(r);
}

// Any non-empty string is true, even '0' or 'False'; a number is true when it is not zero, and
// null is false.
bool truth(const TQREvResult &r)
{
    switch (r.Kind) {
    case TQREvResult::resBool:
        return r.booResult;
    case TQREvResult::resString:
        return !r.strResult.isEmpty();
    default:
        return r.IsNumeric() && r.AsReal() != 0;
    }
}

TQREvResult eval(const Node &n, const TQREvEnvironment &env);

// With a count of zero, COUNT, SUM and AVERAGE give 0, while MIN and MAX give null, which prints
// as nothing. AVERAGE divides in doubles, so it is a real even for currency.
TQREvResult aggregateValue(const Node &n)
{
    if (n.name == QLatin1String("COUNT"))
        return TQREvResult::Int(n.count);
    if (n.name == QLatin1String("AVERAGE")) {
        if (n.count == 0)
            return TQREvResult::Real(0);
        try {
            return TQREvResult::Real(n.acc.AsReal() / double(n.count));
        } catch (const Exception &e) {
            return TQREvResult::Error(e.message());
        }
    }
    if (n.count == 0) {
        if (n.name == QLatin1String("SUM"))
            return TQREvResult::Int(0);
        return TQREvResult();
    }
    return n.acc;
}

// Walks down to each aggregate and feeds it the current record. No conditions are applied on the
// way: in IF(A, SUM(X), 0) the sum grows also on records where A is false.
void accumulate(Node &n, const TQREvEnvironment &env)
{
    for (auto &k : n.kids)
        if (n.type != Node::Aggregate)
            accumulate(*k, env);
    if (n.type != Node::Aggregate)
        return;
    // COUNT does not evaluate its argument, so it counts records, including those where the
    // argument is null.
    if (n.name == QLatin1String("COUNT")) {
        ++n.count;
        return;
    }
    if (n.kids.empty()) {
        n.acc = TQREvResult::Error(QStringLiteral("Wrong arguments for %1").arg(n.name));
        // The count is raised although nothing was added, because with a count of zero
        // aggregateValue would not look at acc.
        ++n.count;
        return;
    }
    const TQREvResult v = eval(*n.kids[0], env);
    // An error in acc stays there, and later records do not change it until Reset.
    if (n.acc.IsError())
        return;
    if (v.IsError()) {
        n.acc = v;
        return;
    }
    if (n.count == 0) {
        // Starting from an integer 0 keeps the kind exact: integers sum to an integer and currency
        // to currency. It also turns a boolean argument into an error on the first record.
        n.acc = n.name == QLatin1String("SUM") || n.name == QLatin1String("AVERAGE")
                    ? arith(QStringLiteral("+"), TQREvResult::Int(0), v)
                    : v;
    } else if (n.name == QLatin1String("SUM") || n.name == QLatin1String("AVERAGE")) {
        n.acc = arith(QStringLiteral("+"), n.acc, v);
    } else if (n.name == QLatin1String("MIN")) {
        if (compare(QStringLiteral("<"), v, n.acc).booResult)
            n.acc = v;
    } else if (n.name == QLatin1String("MAX")) {
        if (compare(QStringLiteral(">"), v, n.acc).booResult)
            n.acc = v;
    }
    ++n.count;
}

// Clears only the aggregate state; the compiled tree and its constants stay, so the expression can
// serve the next group without parsing.
void resetNode(Node &n)
{
    n.acc = TQREvResult();
    n.count = 0;
    for (auto &k : n.kids)
        resetNode(*k);
}

bool hasAggregates(const Node &n)
{
    if (n.type == Node::Aggregate)
        return true;
    for (const auto &k : n.kids)
        if (hasAggregates(*k))
            return true;
    return false;
}

// Sets found to false for a name it does not know, which leaves the message to the caller. A wrong
// number of arguments and an argument that fails to convert give the same error result.
TQREvResult builtin(const QString &u, const std::vector<TQREvResult> &a, bool &found)
{
    found = true;
    auto wrong = [&] { return TQREvResult::Error(QStringLiteral("Wrong arguments for %1").arg(u)); };
    try {
        if (u == QLatin1String("STR")) {
            if (a.size() != 1)
                return wrong();
            return TQREvResult::Str(ResultToText(a[0]));
        }
        if (u == QLatin1String("UPPER") || u == QLatin1String("LOWER")) {
            if (a.size() != 1)
                return wrong();
            const QString s = ResultToText(a[0]);
            return TQREvResult::Str(u == QLatin1String("UPPER") ? s.toUpper() : s.toLower());
        }
        // Positions count from 1: COPY('ABCDEF', 3, 2) gives CD. A start below 1 means the first
        // character and does not shorten the count, so COPY('ABC', 0, 2) gives AB; a start past
        // the end gives empty text.
        if (u == QLatin1String("COPY")) {
            if (a.size() != 3)
                return wrong();
            const QString s = ResultToText(a[0]);
            const qint64 from = qrArgInt(a[1]), count = qrArgInt(a[2]);
            if (count <= 0 || from > s.size())
                return TQREvResult::Str(QString());
            const qint64 start = from < 1 ? 0 : from - 1;
            // The count is capped at the length of the text before it is narrowed to qsizetype, so
            // a huge count simply means "to the end".
            return TQREvResult::Str(s.mid(qsizetype(start), qsizetype(std::min<qint64>(count, s.size()))));
        }
        if (u == QLatin1String("INT")) {
            if (a.size() != 1)
                return wrong();
            if (a[0].Kind == TQREvResult::resInt)
                return a[0];
            return TQREvResult::Int(qrArgInt(a[0]));
        }
        if (u == QLatin1String("FRAC")) {
            if (a.size() != 1)
                return wrong();
            const double x = a[0].AsReal();
            // Truncation goes towards zero, so the sign is kept: -2.25 gives -0.25.
            return TQREvResult::Real(x - std::trunc(x));
        }
        if (u == QLatin1String("DATE")) {
            return TQREvResult::Date(std::floor(dt::Now()));
        }
        if (u == QLatin1String("TIME")) {
            const double now = dt::Now();
            // A date value counts days, so the time alone is the fraction: 18:00 is 0.75.
            return TQREvResult::Date(now - std::floor(now));
        }
    } catch (const Exception &) {
        return wrong();
    }
    found = false;
    return TQREvResult();
}

TQREvResult eval(const Node &n, const TQREvEnvironment &env)
{
    switch (n.type) {
    case Node::Const:
        return n.value;
    case Node::Ident: {
        // Constants take precedence over fields of the same name unless the name was written with
        // the frds. prefix.
        if (!n.fieldOnly) {
            auto it = env.Constants.constFind(n.name);
            if (it != env.Constants.constEnd())
                return it.value();
        }
        if (env.FieldValue)
            if (std::optional<Variant> v = env.FieldValue(n.name))
                return ResultFromVariant(*v);
        // A variable the caller did not publish prints as nothing, so a shared layout still
        // prints the rest of its texts.
        return TQREvResult();
    }
    case Node::Unary: {
        const TQREvResult a = eval(*n.kids[0], env);
        if (a.IsError())
            return a;
        if (n.op == QLatin1String("NOT"))
            return TQREvResult::Bool(!truth(a));
        if (n.op == QLatin1String("+"))
            return a;
        // Negation is computed as 0 - a, so integers and currency keep their kind and the smallest
        // 64-bit integer falls back to a real instead of overflowing.
        return arith(QStringLiteral("-"), TQREvResult::Int(0), a);
    }
    case Node::Binary: {
        // The right side is evaluated only when the left has not settled the answer, so X <> 0 AND
        // 10 / X > 1 is False for X = 0 with no division error. The result is a boolean whatever
        // the operands were.
        if (n.op == QLatin1String("AND") || n.op == QLatin1String("OR")) {
            const TQREvResult a = eval(*n.kids[0], env);
            if (a.IsError())
                return a;
            const bool av = truth(a);
            if (n.op == QLatin1String("AND") && !av)
                return TQREvResult::Bool(false);
            if (n.op == QLatin1String("OR") && av)
                return TQREvResult::Bool(true);
            const TQREvResult b = eval(*n.kids[1], env);
            if (b.IsError())
                return b;
            return TQREvResult::Bool(truth(b));
        }
        const TQREvResult a = eval(*n.kids[0], env);
        if (a.IsError())
            return a;
        const TQREvResult b = eval(*n.kids[1], env);
        if (b.IsError())
            return b;
        if (n.op == QLatin1String("+") || n.op == QLatin1String("-") || n.op == QLatin1String("*") ||
            n.op == QLatin1String("/"))
            return arith(n.op, a, b);
        return compare(n.op, a, b);
    }
    case Node::Aggregate:
        return aggregateValue(n);
    case Node::Call: {
        const QString u = n.name.toUpper();
        // IF is handled before the arguments are evaluated, so only the chosen branch runs: IF(N =
        // 0, 0, S / N) does not divide when N is 0.
        if (u == QLatin1String("IF")) {
            if (n.kids.size() != 3)
                return TQREvResult::Error(QStringLiteral("Wrong arguments for IF"));
            const TQREvResult c = eval(*n.kids[0], env);
            if (c.IsError())
                return c;
            return eval(*n.kids[truth(c) ? 1 : 2], env);
        }
        std::vector<TQREvResult> args;
        args.reserve(n.kids.size());
        for (const auto &k : n.kids) {
            TQREvResult v = eval(*k, env);
            if (v.IsError())
                return v;
            args.push_back(std::move(v));
        }
        // Registered functions are searched before the built-in ones, so registering the name of a
        // built-in replaces it. IF and the aggregates are settled earlier and cannot be replaced
        // this way.
        for (const auto &reg : RegisteredQRFunctions())
            if (reg.Name.compare(n.name, Qt::CaseInsensitive) == 0)
                return reg.Function->Calculate(args, reg.EnglishName);
        bool found = false;
        TQREvResult r = builtin(u, args, found);
        if (found)
            return r;
        return TQREvResult::Error(QStringLiteral("Неизвестная функция: %1").arg(n.name));
    }
    }
    return TQREvResult();
}

} // namespace

// These members are defined here, after Node, because destroying or moving the tree needs the
// complete type.
TQRExpression::TQRExpression() = default;
TQRExpression::TQRExpression(const QString &text) { Compile(text); }
TQRExpression::~TQRExpression() = default;
TQRExpression::TQRExpression(TQRExpression &&) noexcept = default;
TQRExpression &TQRExpression::operator=(TQRExpression &&) noexcept = default;

// Drops the former tree together with its totals. A parse error is not thrown but kept for Value
// to return; blank text leaves neither a tree nor an error.
void TQRExpression::Compile(const QString &text)
{
    FText = text;
    FRoot.reset();
    FParseError.clear();
    if (text.trimmed().isEmpty())
        return;
    try {
        Parser p(text);
        FRoot = p.parseAll();
    } catch (const Exception &e) {
        FParseError = e.message();
    }
}

// False also for blank text and for text that failed to parse.
bool TQRExpression::HasAggregates() const
{
    return FRoot && hasAggregates(*FRoot);
}

// Changes nothing, so it can be called between Accumulate calls to show a running total. Blank
// text gives an empty string, not null.
TQREvResult TQRExpression::Value(const TQREvEnvironment &env) const
{
    if (!FParseError.isEmpty())
        return TQREvResult::Error(FParseError);
    if (!FRoot)
        return TQREvResult::Str(QString());
    return eval(*FRoot, env);
}

// Call it once for each record while the environment shows that record; a second call would count
// the record twice.
void TQRExpression::Accumulate(const TQREvEnvironment &env)
{
    if (FRoot)
        accumulate(*FRoot, env);
}

void TQRExpression::Reset()
{
    if (FRoot)
        resetNode(*FRoot);
}

// Parses the text on each call and accumulates nothing, so COUNT and SUM give 0 here. Totals, or
// one text evaluated for many records, call for a TQRExpression that is kept.
TQREvResult EvaluateExpression(const QString &text, const TQREvEnvironment &env)
{
    return TQRExpression(text).Value(env);
}
