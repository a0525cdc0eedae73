#pragma once

// Base of the objects that write themselves into and read themselves from a
// JSON object (the query criteria derive from it).

#include <QJsonObject>

#include <memory>
#include <utility>

class IJSONSerializable
{
public:
    virtual ~IJSONSerializable() = default;
    virtual void ToJSON(QJsonObject &json) = 0;
    virtual void FromJSON(const QJsonObject &json) = 0;
};

class TJSONSerializable : public IJSONSerializable
{
public:
    TJSONSerializable() = default;

    // Descendants write / read their properties; the base has none.
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    // Makes an object of class T and fills it from the JSON object through
    // its FromJSON (the constructor itself cannot reach the descendant's
    // override).
    template<class T, class... Args>
    static std::shared_ptr<T> Create(const QJsonObject &json, Args &&...args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        object->FromJSON(json);
        return object;
    }
};
