#pragma once

// Validation of a JSON document against a rule document, and a JSON object
// that collects each violation as a Portuguese line and can raise them all at
// once.
//
// A rule is a JSON object with these members, all optional:
//   "type"      "map", "seq", "str", "int", "float", "number" (int or float),
//               "bool", "text" (str or number), "scalar" (anything but map,
//               seq and null) or "any" (the default)
//   "required"  true: the member must be present (and not null)
//   "enum"      array of the allowed values
//   "length"    {"min", "max", "min-ex", "max-ex"}: bounds of the length of a
//               text or the size of a map or seq
//   "range"     {"min", "max", "min-ex", "max-ex"}: bounds of a number or text
//   "unique"    true on a seq: no two elements equal
//   "mapping"   for a map: member name -> rule; the name "=" gives the rule of
//               every member not named; without it other members are unexpected
//   "sequence"  for a seq: the rule of every element (an object, or an array
//               holding one)
//   "inherit"   name of a rule of the definitions document whose members apply
//               where this rule does not give its own
// Paths name members from the root: "a", "b.c", "itens[2].valor".

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

enum TJSONValidateError {
    veRuleMalformated = 0,
    veFieldIsRequired = 1,
    veInvalidDataType = 2,
    veFieldNotFound = 3,
    veUnexpectedField = 4,
    veDuplicateEntry = 5,
    veValueNotInEnum = 6,
    veInvalidLength = 7,
    veInvalidRange = 8,
};

using TJSONValidateCallback = std::function<void(int kind, const QString &path)>;

// Reports every violation through the callback; true when there was none. A
// rule that names no definition reports veFieldNotFound; a rule of the wrong
// form reports veRuleMalformated.
bool ValidateJSON(const QJsonValue &value,
                  const QJsonValue &rules,
                  const QJsonObject &defs,
                  const TJSONValidateCallback &callback);

class TValidatedJSONObject
{
public:
    TValidatedJSONObject() = default;
    explicit TValidatedJSONObject(const QJsonObject &object);

    QJsonObject &Object() { return m_object; }
    const QJsonObject &Object() const { return m_object; }
    QString ValidationErrors() const { return m_validationErrors; }

    // Appends "path: message" (CR LF between lines); a kind outside 0..8 adds
    // the path and ": " alone.
    void ValidationErrorCallback(int kind, const QString &path);
    // Validates against the rules text (strict JSON) and raises Exception
    // with every line collected when anything fails. An empty text is no rule
    // document, and then nothing is checked; a text that does not parse is a
    // malformed rule.
    void ValidateOrRaise(const QString &rulesText);
    // The same with the text as the definitions document and no rule document.
    void ValidateDefinitionsOrRaise(const QString &defsText);

    static QString Mensagem(int kind);

private:
    void Run(const QString &rulesText, const QString &defsText);

    QJsonObject m_object;
    QString m_validationErrors;
};
