/*
 * Walks a JSON value alongside a rule object, going down through map members and sequence
 * elements, and reports every violation with its path instead of stopping at the first. A
 * Validator holds the definitions document, the callback and a flag that any report clears.
 * ValidateJSON makes one Validator per call and reads that flag at the end. Each rule is first
 * resolved through its inherit chain, then checked in a fixed order: required, type, enum, length,
 * range, and only then the members or elements. TValidatedJSONObject parses the rule and
 * definitions texts, collects every reported line into one text and raises it as an Exception.
 */
#include "lib/core/uJSONValidation.h"

#include "lib/core/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// Unknown is what typeOf returns for a name outside the table; check reports it as a malformed
// rule, not as a wrong data type.
enum class Type { Any, Map, Seq, Str, Int, Float, Number, Bool, Text, Scalar, Unknown };

// The match is exact and case-sensitive, so "Int" or "MAP" gives Unknown.
Type typeOf(const QString &name)
{
    static const struct
    {
        const char *name;
        Type type;
    } names[] = {{"any", Type::Any},
                 {"map", Type::Map},
                 {"seq", Type::Seq},
                 {"str", Type::Str},
                 {"int", Type::Int},
                 {"float", Type::Float},
                 {"number", Type::Number},
                 {"bool", Type::Bool},
                 {"text", Type::Text},
                 {"scalar", Type::Scalar}};
    for (const auto &n : names) {
        if (name == QLatin1String(n.name))
            return n.type;
    }
    return Type::Unknown;
}

// Int accepts any JSON number with no fractional part, so 3.0 passes and 3.5 fails; Qt keeps every
// JSON number as a double, so there is no separate integer test. Float and Number accept exactly
// the same values, integral or not.
bool hasType(const QJsonValue &value, Type type)
{
    switch (type) {
    case Type::Any:
        return true;
    case Type::Map:
        return value.isObject();
    case Type::Seq:
        return value.isArray();
    case Type::Str:
        return value.isString();
    case Type::Int:
        return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
    case Type::Float:
    case Type::Number:
        return value.isDouble();
    case Type::Bool:
        return value.isBool();
    case Type::Text:
        return value.isString() || value.isDouble();
    case Type::Scalar:
        // Scalar admits strings, numbers and booleans; null and undefined are excluded along with
        // containers.
        return !value.isObject() && !value.isArray() && !value.isNull() && !value.isUndefined();
    case Type::Unknown:
        break;
    }
    return false;
}

// Root members get no leading point: ("", "a") gives "a", and ("a", "b") gives "a.b".
QString memberPath(const QString &path, const QString &name)
{
    return path.isEmpty() ? name : path + QLatin1Char('.') + name;
}

// m_ok starts true and only ever goes false, so once any violation is reported the result stays
// false however the rest of the walk goes.
class Validator
{
public:
    Validator(const QJsonObject &defs, const TJSONValidateCallback &callback)
        : m_defs(defs)
        , m_callback(callback)
    {}

    bool ok() const { return m_ok; }

    // present separates a missing member from one holding null, but both end in the absent branch,
    // so a required member set to null is reported just like a missing one. A failed resolve has
    // already reported, so it returns quietly. A failing check stops this value: an enum miss
    // never goes on to length, range or children, which keeps one fault from producing a cascade.
    void
    check(const QJsonValue &value, bool present, const QJsonValue &ruleValue, const QString &path)
    {
        QJsonObject rule;
        if (!resolve(ruleValue, path, rule, 0))
            return;

        const QJsonValue required = rule.value(QStringLiteral("required"));
        // A non-boolean required is reported as malformed whether or not the value is there.
        if (!required.isUndefined() && !required.isBool())
            return report(veRuleMalformated, path);
        // An absent value that is not required is accepted with no further checks, so type, enum
        // and bounds apply only to values actually given.
        if (!present || value.isNull() || value.isUndefined()) {
            if (required.toBool(false))
                report(veFieldIsRequired, path);
            return;
        }

        const QJsonValue typeValue = rule.value(QStringLiteral("type"));
        if (!typeValue.isUndefined() && !typeValue.isString())
            return report(veRuleMalformated, path);
        // With no type member the type is Any, which hasType accepts for every value.
        const Type type = typeValue.isUndefined() ? Type::Any : typeOf(typeValue.toString());
        if (type == Type::Unknown)
            return report(veRuleMalformated, path);
        if (!hasType(value, type))
            return report(veInvalidDataType, path);

        // Each of these reports its own violation before returning false; members or elements are
        // walked only when all three pass.
        if (!checkEnum(value, rule, path) || !checkLength(value, rule, path)
            || !checkRange(value, rule, path)) {
            return;
        }
        // Without a type restriction, a mapping rule on a non-object or a sequence rule on a
        // non-array is silently ignored.
        if (value.isObject())
            checkMapping(value.toObject(), rule, path);
        else if (value.isArray())
            checkSequence(value.toArray(), rule, path);
    }

private:
    // The flag is cleared before the callback, so ok() is false even when no callback was given.
    void report(int kind, const QString &path)
    {
        m_ok = false;
        if (m_callback)
            m_callback(kind, path);
    }

    // The rule with the members of the definitions it inherits from filled in.
    bool resolve(const QJsonValue &ruleValue, const QString &path, QJsonObject &rule, int depth)
    {
        // depth bounds the inherit chain: a cycle such as a inheriting b inheriting a stops once
        // depth passes 32 and is reported as malformed, instead of recursing forever. Every level
        // uses the same path, so a fault in an inherited definition is reported at the member that
        // inherits it.
        if (!ruleValue.isObject() || depth > 32) {
            report(veRuleMalformated, path);
            return false;
        }
        rule = ruleValue.toObject();
        const QJsonValue inherit = rule.value(QStringLiteral("inherit"));
        if (inherit.isUndefined())
            return true;
        if (!inherit.isString()) {
            report(veRuleMalformated, path);
            return false;
        }
        // A name absent from the definitions reports veFieldNotFound, not veRuleMalformated.
        if (!m_defs.contains(inherit.toString())) {
            report(veFieldNotFound, path);
            return false;
        }
        // The base is resolved first by recursion, so chains work and members nearer the rule win
        // over those further up.
        QJsonObject base;
        if (!resolve(m_defs.value(inherit.toString()), path, base, depth + 1))
            return false;
        // inherit is dropped so the resolved rule no longer carries it; the rule's own members
        // then overwrite the base's, e.g. base {type: str, required: true} with rule {required:
        // false} gives {type: str, required: false}.
        rule.remove(QStringLiteral("inherit"));
        for (auto it = rule.constBegin(); it != rule.constEnd(); ++it)
            base.insert(it.key(), it.value());
        rule = base;
        return true;
    }

    bool checkEnum(const QJsonValue &value, const QJsonObject &rule, const QString &path)
    {
        const QJsonValue choices = rule.value(QStringLiteral("enum"));
        if (choices.isUndefined())
            return true;
        if (!choices.isArray()) {
            report(veRuleMalformated, path);
            return false;
        }
        // Equality is QJsonValue equality, so the number 1 and the string "1" are different
        // choices.
        if (!choices.toArray().contains(value)) {
            report(veValueNotInEnum, path);
            return false;
        }
        return true;
    }

    // min, max, min-ex and max-ex of a bounds object; false when one is not a
    // number or text of the kind the value is compared with.
    template<class T, class Get>
    bool withinBounds(const QJsonObject &bounds, const T &subject, Get get, bool &inside)
    {
        // Every key must hold for inside to stay true, and an empty bounds object leaves it true.
        // The loop keeps going after a failed bound, so a malformed later key still makes the
        // whole bounds malformed. Example: {min: 2, max-ex: 5} with subject 5 passes min, fails
        // max-ex because 5 < 5 is false, and inside ends false.
        inside = true;
        for (auto it = bounds.constBegin(); it != bounds.constEnd(); ++it) {
            T bound;
            if (!get(it.value(), bound))
                return false;
            const QString key = it.key();
            // Every comparison uses only <, so the same code serves double and QString; min and
            // max include the bound, and the -ex forms exclude it.
            if (key == QLatin1String("min"))
                inside = inside && !(subject < bound);
            else if (key == QLatin1String("max"))
                inside = inside && !(bound < subject);
            else if (key == QLatin1String("min-ex"))
                inside = inside && bound < subject;
            else if (key == QLatin1String("max-ex"))
                inside = inside && subject < bound;
            else
                return false;
        }
        return true;
    }

    static bool numberBound(const QJsonValue &value, double &bound)
    {
        if (!value.isDouble())
            return false;
        bound = value.toDouble();
        return true;
    }

    static bool textBound(const QJsonValue &value, QString &bound)
    {
        if (!value.isString())
            return false;
        bound = value.toString();
        return true;
    }

    bool checkLength(const QJsonValue &value, const QJsonObject &rule, const QString &path)
    {
        const QJsonValue bounds = rule.value(QStringLiteral("length"));
        if (bounds.isUndefined())
            return true;
        // Length is UTF-16 units of a string, elements of an array or members of an object. For
        // numbers and booleans the length rule is ignored, and its form is not checked either.
        double length = 0;
        if (value.isString())
            length = double(value.toString().size());
        else if (value.isArray())
            length = double(value.toArray().size());
        else if (value.isObject())
            length = double(value.toObject().size());
        else
            return true;
        bool inside = true;
        // Length bounds must be numbers even when the value is text.
        if (!bounds.isObject() || !withinBounds(bounds.toObject(), length, numberBound, inside)) {
            report(veRuleMalformated, path);
            return false;
        }
        if (!inside) {
            report(veInvalidLength, path);
            return false;
        }
        return true;
    }

    bool checkRange(const QJsonValue &value, const QJsonObject &rule, const QString &path)
    {
        const QJsonValue bounds = rule.value(QStringLiteral("range"));
        if (bounds.isUndefined())
            return true;
        bool inside = true;
        // A number is checked against numeric bounds, and a string against string bounds compared
        // by QString's operator<, e.g. "b" lies within {min: "a", max: "c"}. For a boolean only
        // the bounds being an object is checked, and the range then passes.
        bool wellFormed = bounds.isObject();
        if (wellFormed && value.isDouble())
            wellFormed = withinBounds(bounds.toObject(), value.toDouble(), numberBound, inside);
        else if (wellFormed && value.isString())
            wellFormed = withinBounds(bounds.toObject(), value.toString(), textBound, inside);
        if (!wellFormed) {
            report(veRuleMalformated, path);
            return false;
        }
        if (!inside) {
            report(veInvalidRange, path);
            return false;
        }
        return true;
    }

    // There are two passes. The first checks every named rule, so a missing required member is
    // found. The second visits the object's members not named in the rule, giving them the "="
    // rule when there is one and otherwise reporting each as unexpected.
    void checkMapping(const QJsonObject &object, const QJsonObject &rule, const QString &path)
    {
        const QJsonValue mappingValue = rule.value(QStringLiteral("mapping"));
        if (mappingValue.isUndefined())
            return;
        if (!mappingValue.isObject())
            return report(veRuleMalformated, path);
        const QJsonObject mapping = mappingValue.toObject();
        const QString otherKey = QStringLiteral("=");
        for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
            // "=" is the catch-all rule, not a member to look up; an object member actually named
            // "=" is checked once, in the second pass, by that same rule.
            if (it.key() == otherKey)
                continue;
            check(object.value(it.key()),
                  object.contains(it.key()),
                  it.value(),
                  memberPath(path, it.key()));
        }
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (mapping.contains(it.key()) && it.key() != otherKey)
                continue;
            if (mapping.contains(otherKey))
                check(it.value(), true, mapping.value(otherKey), memberPath(path, it.key()));
            else
                report(veUnexpectedField, memberPath(path, it.key()));
        }
    }

    // unique is checked before the elements, and duplicates do not stop the element checks that
    // follow.
    void checkSequence(const QJsonArray &array, const QJsonObject &rule, const QString &path)
    {
        const QJsonValue unique = rule.value(QStringLiteral("unique"));
        if (!unique.isUndefined() && !unique.isBool())
            return report(veRuleMalformated, path);
        if (unique.toBool(false)) {
            // Each element is compared with all earlier ones, and the inner loop stops at the
            // first match. So [x, x, x] reports indices 1 and 2, once each. The scan is quadratic
            // in the array size.
            for (qsizetype i = 1; i < array.size(); ++i) {
                for (qsizetype j = 0; j < i; ++j) {
                    if (array.at(i) == array.at(j)) {
                        report(veDuplicateEntry, path + QStringLiteral("[%1]").arg(i));
                        break;
                    }
                }
            }
        }

        QJsonValue elementRule = rule.value(QStringLiteral("sequence"));
        if (elementRule.isUndefined())
            return;
        // The one-element array form is unwrapped to its only rule; an empty array, or one holding
        // two rules, is malformed.
        if (elementRule.isArray()) {
            if (elementRule.toArray().size() != 1)
                return report(veRuleMalformated, path);
            elementRule = elementRule.toArray().at(0);
        }
        // Elements are passed as present, but a null element still takes the absent branch of
        // check, and fails only when the element rule is required.
        for (qsizetype i = 0; i < array.size(); ++i)
            check(array.at(i), true, elementRule, path + QStringLiteral("[%1]").arg(i));
    }

    QJsonObject m_defs;
    TJSONValidateCallback m_callback;
    bool m_ok = true;
};

// Strict parse of a rule or definitions text; false when it does not parse.
bool parseDocument(const QString &text, QJsonValue &document)
{
    // Only the error code decides success. Anything that is not an array is taken as its object
    // form.
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    document = parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
    return true;
}

} // namespace

// The root has an empty path and counts as present, so a null root under a required rule is
// reported at the path "".
bool ValidateJSON(const QJsonValue &value,
                  const QJsonValue &rules,
                  const QJsonObject &defs,
                  const TJSONValidateCallback &callback)
{
    Validator validator(defs, callback);
    validator.check(value, true, rules, QString());
    return validator.ok();
}

TValidatedJSONObject::TValidatedJSONObject(const QJsonObject &object)
    : m_object(object)
{}

QString TValidatedJSONObject::Mensagem(int kind)
{
    // Kinds outside the enumeration give an empty message.
    switch (kind) {
    case veRuleMalformated:
        return QStringLiteral("Regra mal formatada");
    case veFieldIsRequired:
        return QStringLiteral("Campo requerido");
    case veInvalidDataType:
        return QStringLiteral("Tipo de dados inválido");
    case veFieldNotFound:
        return QStringLiteral("Campo não encontrado");
    case veUnexpectedField:
        return QStringLiteral("Campo inesperado");
    case veDuplicateEntry:
        return QStringLiteral("Entrada duplicada");
    case veValueNotInEnum:
        return QStringLiteral("Valor não consta na lista de enumerados");
    case veInvalidLength:
        return QStringLiteral("Comprimento inválido");
    case veInvalidRange:
        return QStringLiteral("Valor fora da faixa");
    default:
        return {};
    }
}

void TValidatedJSONObject::ValidationErrorCallback(int kind, const QString &path)
{
    // The separator goes only between lines, so the text never starts or ends with CR LF.
    if (!m_validationErrors.isEmpty())
        m_validationErrors += QLatin1String("\r\n");
    m_validationErrors += path + QLatin1String(": ") + Mensagem(kind);
}

// Earlier errors are cleared first, so ValidationErrors holds only this run. Parse problems are
// reported with an empty path and skip validation; the definitions are parsed only if the rules
// parsed, and they must be an object. On success no callback was made, so nothing is thrown and
// ValidationErrors stays empty.
void TValidatedJSONObject::Run(const QString &rulesText, const QString &defsText)
{
    m_validationErrors.clear();
    const auto callback = [this](int kind, const QString &path) {
        ValidationErrorCallback(kind, path);
    };
    // Undefined stands for no rule document; an empty rulesText leaves it so, and the object is
    // then not checked at all.
    QJsonValue rules = QJsonValue::Undefined;
    QJsonValue defs;
    bool ok = true;
    if (!rulesText.isEmpty() && !parseDocument(rulesText, rules)) {
        callback(veRuleMalformated, QString());
        ok = false;
    }
    if (ok && !defsText.isEmpty() && (!parseDocument(defsText, defs) || !defs.isObject())) {
        callback(veRuleMalformated, QString());
        ok = false;
    }
    // Without a rule document there is nothing to check the object against.
    if (ok && !rules.isUndefined())
        ok = ValidateJSON(m_object, rules, defs.toObject(), callback);
    if (!ok)
        throw Exception(m_validationErrors);
}

void TValidatedJSONObject::ValidateOrRaise(const QString &rulesText)
{
    Run(rulesText, QString());
}

void TValidatedJSONObject::ValidateDefinitionsOrRaise(const QString &defsText)
{
    // With no rules, only the parse and object shape of the definitions text are checked; m_object
    // itself is not validated.
    Run(QString(), defsText);
}
