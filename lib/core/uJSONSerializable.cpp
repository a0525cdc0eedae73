/*
 * Empty base implementations: an object with no properties writes nothing and reads nothing.
 */
#include "lib/core/uJSONSerializable.h"

void TJSONSerializable::ToJSON(QJsonObject &) {}

void TJSONSerializable::FromJSON(const QJsonObject &) {}
